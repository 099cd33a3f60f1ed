#include "platform/system_clock.h"

#include <chrono>

namespace turnova {

std::uint32_t SystemClock::tickCount() const {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace turnova
