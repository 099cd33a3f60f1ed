/*
 * Scales linearly in 64-bit arithmetic, adding half the divisor before dividing so that the result
 * rounds to nearest.
 */
#include "soundcard/volume_words.h"

#include <algorithm>

namespace turnova {
namespace {

constexpr std::int64_t kFull = 65535;

}  // namespace

long WordToRange(std::uint32_t word, long min, long max) {
  if (max <= min) return min;
  const std::int64_t span = static_cast<std::int64_t>(max) - min;
  const std::int64_t clamped = std::min<std::int64_t>(word, kFull);
  // On 0..100 the word 32768 gives (3276800 + 32767) / 65535 = 50, and RangeToWord(50) gives
  // (3276750 + 50) / 100 = 32768 again.
  return static_cast<long>(min + (clamped * span + kFull / 2) / kFull);
}

std::uint32_t RangeToWord(long value, long min, long max) {
  if (max <= min) return 0;
  const std::int64_t span = static_cast<std::int64_t>(max) - min;
  const std::int64_t offset =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(value) - min, 0, span);
  return static_cast<std::uint32_t>((offset * kFull + span / 2) / span);
}

}  // namespace turnova
