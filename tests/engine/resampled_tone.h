#pragma once

#include <cstdint>
#include <vector>

namespace turnova {

// A tone of whole hertz near full scale, one second of it as 32-bit mono PCM at 44100 Hz,
// played at a chosen frequency through the software mixer into 32-bit stereo output at
// 44100 Hz: the whole path in float, with no rounding that matters. Shared by the resampler's
// tests and its benchmark.
class ResampledTone {
 public:
  static constexpr std::uint32_t kRate = 44100;
  static constexpr double kAmplitude = 0.98;

  // `openedAt`: the output's rate when the buffer is made and given its first frequency; it
  // moves to kRate before anything plays, as a device restarted at another rate does.
  ResampledTone(double toneHz, std::uint32_t frequency, std::uint32_t openedAt = kRate);

  // Input frames per output frame.
  double Step() const { return static_cast<double>(frequency_) / kRate; }
  // The exact tone at input position `frame`.
  double At(double frame) const;
  // The output frames measured: past the kernel's reach into the silence before the start,
  // and enough for ten periods of the tone as played, or 8192 at least.
  std::uint32_t Skip() const;
  std::uint32_t Count() const;

  // What the mixer plays from the tone's start: the left channel of Skip() + Count() frames,
  // in parts of full scale.
  std::vector<double> Mixed() const;
  // The same, played in blocks one after the other, each at its own frequency.
  struct Block {
    std::uint32_t frequency;
    std::uint32_t frames;
  };
  std::vector<double> MixedInBlocks(const std::vector<Block>& blocks) const;
  // Signal to error in dB of `output` against the exact tone at the positions played.
  double SnrDb(const std::vector<double>& output) const;
  // The gain in dB of `output` on the exact tone at the positions played.
  double GainDb(const std::vector<double>& output) const;
  // The level of `output` in dB against the tone's: its RMS over the measured frames.
  double LevelDb(const std::vector<double>& output) const;

 private:
  double toneHz_;
  std::uint32_t frequency_;
  std::uint32_t openedAt_;
};

}  // namespace turnova
