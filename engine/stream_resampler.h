#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/planar_frames.h"
#include "engine/polyphase_dot.h"
#include "engine/sinc_kernel.h"
#include "engine/wave_format.h"

namespace turnova {

// Plays the frames of a looping ring at any frequency into a stereo mix at the output rate,
// through the windowed-sinc kernel (or frame for frame at the output rate itself).
//
// The input position is kept exactly, as whole frames and a fraction counted in steps of
// 1 / output rate: n output frames at frequency f move it on by f * n such steps, so the
// frames passed are always floor(fraction + f * n / rate), however the mixing is split up.
//
// Audio thread only, but for ReserveScaling: it never allocates, and the weights of a speed-up
// are worked out as its phases come up.
class StreamResampler {
 public:
  explicit StreamResampler(const WAVEFORMATEX& format);
  StreamResampler(const StreamResampler&) = delete;
  StreamResampler& operator=(const StreamResampler&) = delete;

  // The ring's bytes, its length in frames and the frame under its cursor.
  struct Ring {
    const std::uint8_t* bytes;
    std::uint32_t frames;
    std::uint32_t cursor;
  };
  struct Gains {
    float left;
    float right;
  };
  struct Progress {
    std::uint32_t mixed;   // output frames added to the mix
    std::uint64_t passed;  // input frames the cursor moved on
  };

  // Adds up to `frames` output frames into `mix` (stereo, interleaved). The output frame after
  // which `limit` input frames have passed is the last one mixed.
  Progress Mix(const Ring& ring, float* mix, std::uint32_t frames, std::uint32_t frequency,
               std::uint32_t outputRate, Gains gains, std::uint64_t limit);
  // The input frames that `frames` output frames pass, without working out the sound. The
  // frames before the cursor are forgotten: the next mix starts them from silence.
  std::uint64_t Skip(std::uint32_t frames, std::uint32_t frequency, std::uint32_t outputRate);
  // Silence before the cursor and no fraction: playing starts afresh.
  void Reset();
  // Main thread: makes room for the weights of a speed-up, once. Most buffers never play faster
  // than their output and never take it; one that does before its room is made is read with the
  // unit rows, not band-limited, rather than allocating on the audio thread.
  void ReserveScaling();

 private:
  // Frames kept before the cursor: the widest kernel's reach back.
  static constexpr std::uint32_t kLead = SincKernel::kMaxHalfTaps - 1;
  // Frames the window holds; a chunk of output reads at most this many.
  static constexpr std::uint32_t kWindow = 4096;

  Progress MixDirect(const Ring& ring, float* mix, std::uint32_t frames, Gains gains,
                     std::uint64_t limit);
  void ForgetWindow();
  // Moves the output rate the fraction is counted in to `rate`.
  void CountFractionIn(std::uint32_t rate);
  // Drops the frames more than kLead before the cursor.
  void Compact();
  // Reads the window up to (not including) `until` from the ring, whose cursor has moved on by
  // `passed` frames during this mix.
  void Fill(const Ring& ring, std::uint64_t passed, std::uint32_t until);
  // The weights at `phase` for the speed-up frequency / rate, worked out on first use.
  const float* ScaledRow(int phase);
  void UseScale(std::uint32_t frequency, std::uint32_t rate);

  const PlanarReader read_;
  const PolyphaseDotFunction dot_;
  const SincKernel& kernel_;
  const unsigned channels_;
  const unsigned blockAlign_;

  // The frames around the cursor, `cursor_` being the one under it and `filled_` the first
  // not yet read.
  alignas(32) std::array<float, kWindow> left_{};
  alignas(32) std::array<float, kWindow> right_{};
  std::uint32_t cursor_ = kLead;
  std::uint32_t filled_ = kLead;
  std::uint32_t fraction_ = 0;
  std::uint32_t fractionRate_ = 0;

  // Owned by `scaledStore_`, published to the audio thread through `scaledRows_`.
  std::unique_ptr<float[]> scaledStore_;
  std::atomic<float*> scaledRows_{nullptr};
  std::array<bool, SincKernel::kPhases> scaledReady_{};
  std::uint32_t scaledFrequency_ = 0;
  std::uint32_t scaledRate_ = 0;
  double scale_ = 1.0;
  int scaledHalf_ = SincKernel::kHalfTaps;
};

}  // namespace turnova
