#include "analysis/true_peak.h"

#include "analysis/block_levels.h"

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

// Each point between two samples is formed from the kTaps samples around it, eight points at a
// time in registers. Built for AVX2 as well, chosen at run time where the processor has it.
__attribute__((target_clones("avx2", "default"))) void Interpolate(
    const std::array<float, TruePeakAnalyser::kTaps>& taps, const float* signal, std::size_t points,
    float* out) {
  for (std::size_t i = 0; i < points; ++i) {
    float sum = 0;
    for (std::size_t k = 0; k < TruePeakAnalyser::kTaps; ++k) sum += taps[k] * signal[i + k];
    out[i] = sum;
  }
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
    for (std::size_t k = 0; k < kTaps; ++k) {
      const double t = kCentre + static_cast<double>(p) / factor - static_cast<double>(k);
      const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      const double edge = t / (kTaps / 2.0);
      const double window =
          BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - edge * edge))) / BesselI0(kKaiserBeta);
      exact[k] = sinc * window;
      sum += exact[k];
    }
    // A constant signal stays what it is between its samples.
    for (std::size_t k = 0; k < kTaps; ++k) taps[k] = static_cast<float>(exact[k] / sum);
    phases_.push_back(taps);
    double gain = 0;
    for (const float tap : taps) gain += std::fabs(tap);
    gain_ = std::max(gain_, static_cast<float>(gain));
  }
  interpolated_.assign(kChunk, 0.0f);
  signal_.assign(static_cast<std::size_t>(channels), std::vector<float>(kTaps - 1, 0.0f));
}

void TruePeakAnalyser::Feed(const float* interleaved, const float*, std::size_t frames) {
  const std::size_t history = kTaps - 1;
  for (int c = 0; c < channels_; ++c) {
    std::vector<float>& signal = signal_[static_cast<std::size_t>(c)];
    signal.resize(history + frames);
    for (std::size_t f = 0; f < frames; ++f) {
      signal[history + f] =
          interleaved[f * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)];
    }
    peak_ = std::max(peak_, Loudest(signal.data() + history, frames));
    for (std::size_t first = 0; first < frames; first += kChunk) {
      const std::size_t points = std::min(kChunk, frames - first);
      // No point between these samples can rise above the loudest of them times the
      // interpolator's gain: a chunk that cannot beat the peak found so far is left alone.
      if (Loudest(signal.data() + first, points + history) * gain_ <= peak_) continue;
      for (const auto& taps : phases_) {
        Interpolate(taps, signal.data() + first, points, interpolated_.data());
        peak_ = std::max(peak_, Loudest(interpolated_.data(), points));
      }
    }
    std::copy(signal.end() - static_cast<std::ptrdiff_t>(history), signal.end(), signal.begin());
    signal.resize(history);
  }
}

void TruePeakAnalyser::Finish(TrackAnalysis& result) {
  if (peak_ > 0) result.PeakDbtp = 20.0 * std::log10(static_cast<double>(peak_));
}

}  // namespace turnova
