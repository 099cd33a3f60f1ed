#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/wave_format.h"

namespace turnova {

class SecondaryBuffer;
class TapSource;

// Mixes the playing secondary buffers of one device into its output format. The same code
// serves every backend, so what a test hears is what the sound card plays.
//
// The main thread adds and removes buffers; the audio thread calls Render. Between them there
// are only atomics: Render never locks, allocates or calls the system, and Remove waits for a
// render under way to finish before the buffer may go.
class SoftwareMixer {
 public:
  static constexpr std::size_t kMaxBuffers = 128;
  // Frames mixed per pass; Render takes any count and works through it in passes.
  static constexpr std::uint32_t kBlockFrames = 512;

  explicit SoftwareMixer(const WAVEFORMATEX& format);
  SoftwareMixer(const SoftwareMixer&) = delete;
  SoftwareMixer& operator=(const SoftwareMixer&) = delete;

  // The output format; change it only while no stream renders.
  const WAVEFORMATEX& Format() const { return format_; }
  void SetFormat(const WAVEFORMATEX& format);

  // Main thread. Add fails when every place is taken.
  bool Add(SecondaryBuffer* buffer);
  void Remove(SecondaryBuffer* buffer);

  // Main thread: from now on what Render writes is also handed to `tap` (none: to nothing). A
  // render under way with the former tap is finished when this returns.
  void SetTap(TapSource* tap);

  // Main thread: returns once a render under way when it was called has finished.
  void WaitForRender() const;

  // How often a streaming buffer ran dry: its writer had not written on in time.
  std::uint64_t StarvedBuffers() const { return starved_.load(std::memory_order_relaxed); }
  // Audio thread.
  void NoteStarvedBuffer() { starved_.fetch_add(1, std::memory_order_relaxed); }

  // Audio thread: writes `frames` frames of the output format to `output`.
  void Render(void* output, std::uint32_t frames);
  // Audio thread: plays `frames` frames without working out the sound (the buffers' cursors
  // move as Render would move them).
  void Skip(std::uint32_t frames);

 private:
  WAVEFORMATEX format_;
  std::array<std::atomic<SecondaryBuffer*>, kMaxBuffers> buffers_{};
  // Odd while a render is under way.
  std::atomic<std::uint64_t> renderCount_{0};
  std::array<float, 2 * kBlockFrames> mix_{};
  std::atomic<TapSource*> tap_{nullptr};
  std::atomic<std::uint64_t> starved_{0};
};

}  // namespace turnova
