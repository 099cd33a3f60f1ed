#include "analysis/true_peak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace turnova {

namespace {

// The Kaiser window's shape: within 0.08 dB of the true level up to a quarter of the rate, 0.23 dB
// up to 0.4 of it. And its zeroth-order Bessel function.
constexpr double kKaiserBeta = 4.0;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 30; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The largest magnitude among `count` values, in eight lanes the compiler can keep in one
// vector register.
float Loudest(const float* values, std::size_t count) {
  std::array<float, 8> lanes{};
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    for (std::size_t lane = 0; lane < 8; ++lane) {
      const float magnitude = std::fabs(values[i + lane]);
      lanes[lane] = lanes[lane] < magnitude ? magnitude : lanes[lane];
    }
  }
  float loudest = *std::max_element(lanes.begin(), lanes.end());
  for (; i < count; ++i) loudest = std::max(loudest, std::fabs(values[i]));
  return loudest;
}

}  // namespace

void TruePeakAnalyser::Start(double rate, int channels) {
  channels_ = channels;
  const int factor = rate < 88200 ? 4 : (rate < 176400 ? 2 : 1);
  // The interpolation point lies between taps kTaps / 2 - 1 and kTaps / 2.
  constexpr double kCentre = kTaps / 2 - 1;
  for (int p = 1; p < factor; ++p) {
    std::array<float, kTaps> taps{};
    double sum = 0;
    std::array<double, kTaps> exact{};
    for (int k = 0; k < kTaps; ++k) {
      const double t = kCentre + static_cast<double>(p) / factor - k;
      const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      const double edge = t / (kTaps / 2.0);
      const double window =
          BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - edge * edge))) / BesselI0(kKaiserBeta);
      exact[k] = sinc * window;
      sum += exact[k];
    }
    // A constant signal stays what it is between its samples.
    for (int k = 0; k < kTaps; ++k) taps[k] = static_cast<float>(exact[k] / sum);
    phases_.push_back(taps);
  }
  signal_.assign(static_cast<std::size_t>(channels), std::vector<float>(kTaps - 1, 0.0f));
}

void TruePeakAnalyser::Feed(const float* interleaved, const float*, std::size_t frames) {
  const std::size_t history = kTaps - 1;
  const std::size_t points = frames;
  interpolated_.resize(points);
  for (int c = 0; c < channels_; ++c) {
    std::vector<float>& signal = signal_[static_cast<std::size_t>(c)];
    signal.resize(history + frames);
    for (std::size_t f = 0; f < frames; ++f) {
      signal[history + f] =
          interleaved[f * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)];
    }
    float peak = std::max(peak_, Loudest(signal.data() + history, frames));
    // Each point between two samples is formed from the kTaps samples around it.
    for (const auto& taps : phases_) {
      std::fill(interpolated_.begin(), interpolated_.end(), 0.0f);
      for (int k = 0; k < kTaps; ++k) {
        const float tap = taps[static_cast<std::size_t>(k)];
        const float* from = signal.data() + k;
        for (std::size_t i = 0; i < points; ++i) interpolated_[i] += tap * from[i];
      }
      peak = std::max(peak, Loudest(interpolated_.data(), points));
    }
    peak_ = peak;
    std::copy(signal.end() - static_cast<std::ptrdiff_t>(history), signal.end(), signal.begin());
    signal.resize(history);
  }
}

void TruePeakAnalyser::Finish(TrackAnalysis& result) {
  if (peak_ > 0) result.PeakDbtp = 20.0 * std::log10(static_cast<double>(peak_));
}

}  // namespace turnova
