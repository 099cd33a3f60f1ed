#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DetectionFunction;

namespace turnova {

// How strongly notes start, about 86 times a second, from a stream of mono frames: the stream is
// averaged down to about 11 kHz, and each step of ~11.6 ms gives one value of the complex
// spectral difference. Alongside it the energy of a few frequency bands, for where the harmony
// changes. Keeps only these (about 3 MB for an hour), never the frames.
class OnsetFunction {
 public:
  static constexpr int kBands = 6;

  explicit OnsetFunction(double rate);
  ~OnsetFunction();
  OnsetFunction(const OnsetFunction&) = delete;
  OnsetFunction& operator=(const OnsetFunction&) = delete;

  // Samples from -1 to 1; others are taken as silence (not numbers) or full scale.
  void Feed(const float* mono, std::size_t frames);

  // One value per step.
  const std::vector<double>& Values() const { return values_; }
  // The bands' levels in steps of kBandStepDb above kBandFloorDb, kBands per step.
  const std::vector<std::uint8_t>& Bands() const { return bands_; }
  static constexpr double kBandStepDb = 0.5;
  static constexpr double kBandFloorDb = -100;

  // The rate and step the function's steps are counted in (the averaged stream's).
  double StepRate() const { return decimatedRate_; }
  std::size_t Step() const { return step_; }
  // The time in the stream, in seconds, a step's value belongs to.
  double StepSeconds(double step) const;

 private:
  void Push(double sample);

  std::size_t factor_;
  double decimatedRate_;
  std::size_t step_;
  std::unique_ptr<DetectionFunction> detection_;
  // The averaging of `factor_` input frames into one.
  double sum_ = 0;
  std::size_t summed_ = 0;
  // The last frame of the averaged stream, two steps long, filled to `filled_`.
  std::vector<double> frame_;
  std::size_t filled_ = 0;
  // Where each band starts in the spectrum, and where the last ends.
  std::array<std::size_t, kBands + 1> bandBins_{};
  std::vector<double> values_;
  std::vector<std::uint8_t> bands_;
};

}  // namespace turnova
