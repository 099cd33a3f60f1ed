#pragma once

#include <cstdint>

namespace turnova {

// Media time counts units of 100 ns.
constexpr std::int64_t kMediaUnitsPerSecond = 10'000'000;
constexpr std::int64_t kMediaUnitsPerMs = 10'000;

// Start time of frame `frame` of a `rate` Hz stream, truncated to whole units.
constexpr std::int64_t FramesToMediaTime(std::int64_t frame, std::int64_t rate) {
  return frame / rate * kMediaUnitsPerSecond + frame % rate * kMediaUnitsPerSecond / rate;
}

// The first frame that starts at or after `time` (time >= 0); the inverse of FramesToMediaTime.
constexpr std::int64_t MediaTimeToFrame(std::int64_t time, std::int64_t rate) {
  const std::int64_t rest = time % kMediaUnitsPerSecond;
  return time / kMediaUnitsPerSecond * rate +
         (rest * rate + kMediaUnitsPerSecond - 1) / kMediaUnitsPerSecond;
}

}  // namespace turnova
