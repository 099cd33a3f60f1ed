#include "analysis/onset_function.h"

#include <dsp/onsets/DetectionFunction.h>

#include <algorithm>
#include <cmath>

namespace turnova {

namespace {

constexpr double kTargetRate = 11025;
// 512 frames at 44.1 kHz: the step the tempo tracker's windows are made for.
constexpr double kStepsPerSecond = 44100.0 / 512;
constexpr double kEnvelopeHopsPerSecond = 500;

// The bands' edges in Hz; the last band reaches to the averaged stream's half rate.
constexpr double kBandEdgesHz[OnsetFunction::kBands] = {0, 100, 235, 490, 1010, 2220};

}  // namespace

OnsetFunction::OnsetFunction(double rate)
    : factor_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(rate / kTargetRate)))),
      decimatedRate_(rate / factor_),
      step_(std::max<std::size_t>(
          16, static_cast<std::size_t>(std::lround(decimatedRate_ / kStepsPerSecond)))),
      hop_(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::lround(decimatedRate_ / kEnvelopeHopsPerSecond)))) {
  DFConfig config{};
  config.stepSize = static_cast<unsigned>(step_);
  config.frameLength = static_cast<unsigned>(2 * step_);
  config.DFType = DF_COMPLEXSD;
  config.dbRise = 3;
  config.adaptiveWhitening = false;
  config.whiteningRelaxCoeff = -1;
  config.whiteningFloor = -1;
  detection_ = std::make_unique<DetectionFunction>(config);
  frame_.assign(2 * step_, 0);
  // The spectrum's first `step_` bins, each as wide as the averaged rate over the frame.
  const double binHz = decimatedRate_ / static_cast<double>(2 * step_);
  bandBins_[kBands] = step_;
  for (int band = kBands - 1; band >= 0; --band) {
    auto edge = static_cast<std::size_t>(kBandEdgesHz[band] / binHz);
    bandBins_[band] = std::min(edge, bandBins_[band + 1] - 1);
  }
}

OnsetFunction::~OnsetFunction() = default;

void OnsetFunction::Feed(const float* mono, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    // A sample that is no number counts as silence, one beyond full scale as full scale: one
    // bad sample would otherwise spoil every value after it.
    const float sample = mono[i];
    sum_ += std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
    if (++summed_ == factor_) {
      Push(sum_ / static_cast<double>(factor_));
      sum_ = 0;
      summed_ = 0;
    }
  }
}

void OnsetFunction::PushEnvelope(double sample) {
  const double difference = sample - previous_;
  previous_ = sample;
  hopEnergy_ += difference * difference;
  if (++hopFilled_ < hop_) return;
  const double db = 10 * std::log10(hopEnergy_ / static_cast<double>(hop_) + 1e-13);
  envelope_.push_back(static_cast<std::uint8_t>(
      std::clamp(std::lround((db - kEnvelopeFloorDb) / kEnvelopeStepDb), 0L, 255L)));
  hopEnergy_ = 0;
  hopFilled_ = 0;
}

void OnsetFunction::Push(double sample) {
  PushEnvelope(sample);
  frame_[filled_++] = sample;
  if (filled_ < frame_.size()) return;
  values_.push_back(detection_->processTimeDomain(frame_.data()));
  const double* magnitude = detection_->getSpectrumMagnitude();
  for (int band = 0; band < kBands; ++band) {
    const std::size_t from = bandBins_[band], to = bandBins_[band + 1];
    double energy = 1e-12;
    for (std::size_t bin = from; bin < to; ++bin) energy += magnitude[bin] * magnitude[bin];
    double db = 10 * std::log10(energy / static_cast<double>(to - from));
    bands_.push_back(static_cast<std::uint8_t>(
        std::clamp(std::lround((db - kBandFloorDb) / kBandStepDb), 0L, 255L)));
  }
  // The next frame overlaps this one by a step.
  std::copy(frame_.begin() + static_cast<std::ptrdiff_t>(step_), frame_.end(), frame_.begin());
  filled_ = step_;
}

double OnsetFunction::StepSeconds(double step) const {
  // The complex difference peaks about a step after the frame that starts where a note does, and
  // the frames fed to it begin with the stream; how far after depends on the note's attack.
  return (step - 1) * static_cast<double>(step_) / decimatedRate_;
}

}  // namespace turnova
