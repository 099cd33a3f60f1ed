#include "engine/sinc_kernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace turnova {

namespace {

constexpr double kCutoff = 0.45;  // cycles per input frame at scale 1
constexpr double kBeta = 8.0;     // Kaiser window: side lobes near -80 dB

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

}  // namespace

const SincKernel& SincKernel::Instance() {
  static const SincKernel kernel;
  return kernel;
}

SincKernel::SincKernel() {
  const int points = kHalfTaps * kPhases + 2;
  shape_.resize(points);
  for (int i = 0; i < points; ++i) {
    const double u = static_cast<double>(i) / kPhases;
    if (u >= kHalfTaps) {
      shape_[i] = 0.0f;
      continue;
    }
    const double x = 2.0 * kCutoff * u;
    const double sinc = u == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double r = u / kHalfTaps;
    const double window = BesselI0(kBeta * std::sqrt(1.0 - r * r)) / BesselI0(kBeta);
    shape_[i] = static_cast<float>(2.0 * kCutoff * sinc * window);
  }
  const int taps = 2 * kHalfTaps;
  polyphase_.resize(static_cast<std::size_t>(kPhases + 1) * taps);
  for (int p = 0; p <= kPhases; ++p) {
    float* row = &polyphase_[static_cast<std::size_t>(p) * taps];
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) {
      row[j] =
          Shape(std::fabs(static_cast<float>(j - kHalfTaps + 1) - static_cast<float>(p) / kPhases));
      sum += row[j];
    }
    for (int j = 0; j < taps; ++j) row[j] = static_cast<float>(row[j] / sum);
  }
}

float SincKernel::Shape(float distance) const {
  const float position = distance * kPhases;
  if (position >= static_cast<float>(kHalfTaps * kPhases)) return 0.0f;
  const int index = static_cast<int>(position);
  const float fraction = position - static_cast<float>(index);
  return shape_[index] + (shape_[index + 1] - shape_[index]) * fraction;
}

int SincKernel::HalfTaps(float scale) {
  if (scale >= 1.0f) return kHalfTaps;
  // Even, so the taps come in groups of four.
  const int half = static_cast<int>(std::ceil(kHalfTaps / scale));
  return std::min(kMaxHalfTaps, half + half % 2);
}

void SincKernel::UnitRows(float phase, const float*& lower, const float*& upper,
                          float& fraction) const {
  const float position = phase * kPhases;
  const int index = std::min(static_cast<int>(position), kPhases - 1);
  fraction = position - static_cast<float>(index);
  lower = &polyphase_[static_cast<std::size_t>(index) * 2 * kHalfTaps];
  upper = lower + 2 * kHalfTaps;
}

void SincKernel::ScaledWeights(float phase, float scale, float* weights) const {
  // Below scale kHalfTaps / kMaxHalfTaps the kernel is cut at kMaxHalfTaps frames and lets a
  // little more through than the output can carry; only extreme speed-ups get there.
  const int half = HalfTaps(scale);
  const float effective = std::max(scale, static_cast<float>(kHalfTaps) / kMaxHalfTaps);
  for (int j = 0; j < 2 * half; ++j) {
    const float distance = std::fabs(static_cast<float>(j - half + 1) - phase) * effective;
    weights[j] = effective * Shape(distance);
  }
}

}  // namespace turnova
