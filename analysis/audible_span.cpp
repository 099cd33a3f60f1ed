#include "analysis/audible_span.h"

#include <algorithm>
#include <cmath>

namespace turnova {

namespace {

const float kAudibleAmplitude =
    static_cast<float>(std::pow(10.0, AudibleSpanAnalyser::kAudibleDbfs / 20.0));

}  // namespace

void AudibleSpanAnalyser::Start(double rate, int) {
  rate_ = rate;
  windowFrames_ = std::max<std::int64_t>(1, std::llround(rate * 0.005));
}

void AudibleSpanAnalyser::Feed(const float*, const float* mono, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    const float sample = mono[i];
    windowEnergy_ += static_cast<double>(sample) * sample;
    if (std::fabs(sample) >= kAudibleAmplitude) {
      const std::int64_t frame = windowStart_ + windowFilled_;
      if (windowFirstLoud_ < 0) windowFirstLoud_ = frame;
      windowLastLoud_ = frame;
    }
    if (++windowFilled_ == windowFrames_) EndWindow();
  }
}

void AudibleSpanAnalyser::EndWindow() {
  const double meanSquare =
      windowEnergy_ / static_cast<double>(std::max<std::int64_t>(1, windowFilled_));
  if (windowFirstLoud_ >= 0 &&
      meanSquare >= static_cast<double>(kAudibleAmplitude) * kAudibleAmplitude) {
    if (first_ < 0) first_ = windowFirstLoud_;
    last_ = windowLastLoud_;
  }
  windowStart_ += windowFilled_;
  windowFilled_ = 0;
  windowEnergy_ = 0;
  windowFirstLoud_ = windowLastLoud_ = -1;
}

void AudibleSpanAnalyser::Finish(TrackAnalysis& result) {
  if (windowFilled_ > 0) EndWindow();
  if (first_ < 0) return;
  result.StartMs = static_cast<double>(first_) * 1000.0 / rate_;
  result.EndMs = static_cast<double>(last_ + 1) * 1000.0 / rate_;
}

}  // namespace turnova
