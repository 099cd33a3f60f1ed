#pragma once

#include "platform/clock.h"

namespace turnova {

// Milliseconds of the monotonic clock, truncated to 32 bits like the system tick count.
class SystemClock : public Clock {
 public:
  std::uint32_t tickCount() const override;
};

}  // namespace turnova
