#include "analysis/block_levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace turnova {

// Both keep eight running results, one per lane, so that the compiler can hold them in a vector
// register (a single running float could not be reordered so); each is built for AVX2 as well,
// chosen at run time where the processor has it.
constexpr std::size_t kLanes = 8;

namespace {

__attribute__((target_clones("avx2", "default"))) float LoudestOf(const float* samples,
                                                                  std::size_t count) {
  std::array<float, kLanes> lanes{};
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      const float magnitude = std::fabs(samples[i + lane]);
      lanes[lane] = lanes[lane] < magnitude ? magnitude : lanes[lane];
    }
  }
  float loudest = *std::max_element(lanes.begin(), lanes.end());
  for (; i < count; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
  return loudest;
}

__attribute__((target_clones("avx2", "default"))) double EnergyOf(const float* samples,
                                                                  std::size_t count) {
  std::array<float, kLanes> lanes{};
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      lanes[lane] += samples[i + lane] * samples[i + lane];
    }
  }
  double energy = std::accumulate(lanes.begin(), lanes.end(), 0.0);
  for (; i < count; ++i) energy += static_cast<double>(samples[i]) * samples[i];
  return energy;
}

}  // namespace

float Loudest(const float* samples, std::size_t count) { return LoudestOf(samples, count); }

double Energy(const float* samples, std::size_t count) { return EnergyOf(samples, count); }

}  // namespace turnova
