#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/tap_ring.h"
#include "engine/wave_format.h"

namespace turnova {

class MasterTap;

// What one output stream hands its device, as the audio callback renders it.
class TapSource {
 public:
  // Each of the tap's readers has a ring of its own, so one never takes what another reads.
  static constexpr std::size_t kReaders = 2;

  TapSource(MasterTap& tap, const WAVEFORMATEX& format, std::uint32_t openTick,
            std::size_t ringBytes);

  const WAVEFORMATEX& Format() const { return format_; }
  // When the stream was opened, on the tap's clock: its sound comes after that.
  std::uint32_t OpenTick() const { return openTick_; }

  // Audio thread: the stream played these frames. They go to the ring of each reader listening,
  // stamped with the tap's clock, so a reader places them where they really played.
  void Feed(const void* bytes, std::uint32_t frames);
  // Audio thread: the stream played frames that were not worked out.
  void Skip(std::uint32_t frames) { played_ += frames; }

  // Main thread: the stream is gone; what it left in the ring is still read.
  void Close() { closed_.store(true, std::memory_order_release); }
  bool Closed() const { return closed_.load(std::memory_order_acquire); }
  TapRing& Ring(std::size_t reader) { return *rings_[reader]; }
  bool Empty() const;
  std::uint64_t DroppedBlocks() const;

 private:
  MasterTap& tap_;
  const WAVEFORMATEX format_;
  const std::uint32_t openTick_;
  std::array<std::unique_ptr<TapRing>, kReaders> rings_;
  // Frames played since the stream started; only the audio thread touches it.
  std::uint64_t played_ = 0;
  std::atomic<bool> closed_{false};
};

// The master output as the mixer plays it: every stream of the devices the decks play on feeds
// a source of its own, and each reader (the recorder's thread, the broadcaster's) takes what
// they played from rings of its own. The tap only fills a reader's rings while that reader asks
// it to, so no ring fills up unread.
class MasterTap {
 public:
  // `tick` reads the clock that places the streams' sound against each other: the system's
  // 32-bit millisecond tick, read by the audio threads too (it must not lock).
  explicit MasterTap(std::function<std::uint32_t()> tick,
                     std::size_t ringBytes = kDefaultRingBytes);

  // Four seconds of 16-bit stereo at 48 kHz for each stream.
  static constexpr std::size_t kDefaultRingBytes = 4 * 48000 * 4;

  // Main thread: a stream of `format` starts now.
  std::shared_ptr<TapSource> Open(const WAVEFORMATEX& format);

  // The readers, by the index of their rings.
  static constexpr std::size_t kRecorder = 0;
  static constexpr std::size_t kBroadcaster = 1;

  void Listen(std::size_t reader, bool on) {
    listening_[reader].store(on, std::memory_order_release);
  }
  bool Listening(std::size_t reader) const {
    return listening_[reader].load(std::memory_order_acquire);
  }

  // Any thread: reads the clock, keeping the reading as the latest.
  std::uint32_t Tick();
  // The latest reading of the clock by any thread (a stream's open or its callback): no sound
  // played after it can be placed before it. 0 before the first.
  std::uint32_t LatestTick() const { return latestTick_.load(std::memory_order_acquire); }

  // Reader: every source that is open or still holds sound, in the order they opened; closed
  // sources that were read out are forgotten.
  std::vector<std::shared_ptr<TapSource>> Sources();
  // Blocks dropped because a reader was behind, over every source and reader so far.
  std::uint64_t DroppedBlocks();

 private:
  std::function<std::uint32_t()> tick_;
  const std::size_t ringBytes_;
  std::array<std::atomic<bool>, TapSource::kReaders> listening_{};
  std::atomic<std::uint32_t> latestTick_{0};
  std::mutex mutex_;
  std::vector<std::shared_ptr<TapSource>> sources_;
  std::uint64_t droppedByForgotten_ = 0;
};

}  // namespace turnova
