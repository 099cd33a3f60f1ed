#include "engine/sinc_kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace turnova {

namespace {

// Kaiser window: with 80 taps at scale 1 its side lobes stay below -110 dB from 1.093 times
// the cut-off on, and its ripple below 0.00001 dB up to 0.907 times it.
constexpr double kBeta = 11.5;
// Points per frame of the shape's table: read with linear interpolation, it is within 4e-7 of
// the exact kernel (-128 dB).
constexpr int kShapePoints = 1024;

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 60; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// The kernel at scale 1, worked out exactly: a sinc cut at the Nyquist frequency under a
// Kaiser window kHalfTaps frames wide on each side.
double Exact(double distance) {
  if (distance >= SincKernel::kHalfTaps) return 0.0;
  const double x = std::numbers::pi * distance;
  const double sinc = distance == 0.0 ? 1.0 : std::sin(x) / x;
  const double r = distance / SincKernel::kHalfTaps;
  return sinc * BesselI0(kBeta * std::sqrt(1.0 - r * r)) / BesselI0(kBeta);
}

// Writes the row of `phase` for `half` taps a side: the weights `weight(distance)` at the
// phase and the changes up to the next one, each set of weights scaled to a sum of 1 so that
// a constant passes unchanged.
template <typename Weight>
void FillRow(int phase, int half, float* row, Weight weight) {
  const int taps = 2 * half;
  std::array<std::array<double, 2 * SincKernel::kMaxHalfTaps>, 2> weights;
  for (int side = 0; side < 2; ++side) {
    const double fraction = static_cast<double>(phase + side) / SincKernel::kPhases;
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) {
      weights[side][j] = weight(std::fabs(j - half + 1 - fraction));
      sum += weights[side][j];
    }
    for (int j = 0; j < taps; ++j) weights[side][j] /= sum;
  }
  for (int j = 0; j < taps; ++j) {
    row[j] = static_cast<float>(weights[0][j]);
    row[taps + j] = static_cast<float>(weights[1][j] - weights[0][j]);
  }
}

}  // namespace

const SincKernel& SincKernel::Instance() {
  static const SincKernel kernel;
  return kernel;
}

SincKernel::SincKernel() {
  const int points = kHalfTaps * kShapePoints + 2;
  shape_.resize(points);
  for (int i = 0; i < points; ++i) {
    shape_[i] = static_cast<float>(Exact(static_cast<double>(i) / kShapePoints));
  }
  unitRows_.resize(static_cast<std::size_t>(kPhases) * 4 * kHalfTaps);
  for (int phase = 0; phase < kPhases; ++phase) {
    FillRow(phase, kHalfTaps, &unitRows_[static_cast<std::size_t>(phase) * 4 * kHalfTaps], Exact);
  }
}

double SincKernel::Shape(double distance) const {
  const double position = distance * kShapePoints;
  if (position >= static_cast<double>(kHalfTaps) * kShapePoints) return 0.0;
  const auto index = static_cast<std::size_t>(position);
  const double fraction = position - static_cast<double>(index);
  return shape_[index] + (shape_[index + 1] - shape_[index]) * fraction;
}

int SincKernel::HalfTaps(double scale) {
  if (scale >= 1.0) return kHalfTaps;
  const int half = static_cast<int>(std::ceil(kHalfTaps / scale));
  return std::min(kMaxHalfTaps, (half + 7) / 8 * 8);
}

void SincKernel::ScaledRow(int phase, double scale, float* row) const {
  // Below scale kHalfTaps / kMaxHalfTaps the kernel is cut at kMaxHalfTaps frames and lets a
  // little more through than the output can carry; only speed-ups beyond the frequency range at
  // 44.1 kHz get there.
  const double effective = std::max(scale, static_cast<double>(kHalfTaps) / kMaxHalfTaps);
  FillRow(phase, HalfTaps(scale), row,
          [&](double distance) { return Shape(distance * effective); });
}

}  // namespace turnova
