#include "recording/reconnect_schedule.h"

#include <algorithm>

namespace turnova {

std::uint32_t ReconnectDelayMs(std::uint32_t failures) {
  constexpr std::uint32_t kFirstMs = 1000, kLongestMs = 10000;
  // Past four doublings the delay is at its longest anyway; the shift stays small.
  const std::uint32_t doublings =
      std::min<std::uint32_t>(std::max<std::uint32_t>(failures, 1), 5) - 1;
  return std::min(kFirstMs << doublings, kLongestMs);
}

}  // namespace turnova
