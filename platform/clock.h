#pragma once

#include <cstdint>

namespace turnova {

// The system's 32-bit millisecond tick count. It wraps after about 49.7 days, so two ticks are
// compared through tick_difference, never as plain unsigned numbers.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t tickCount() const = 0;
};

// How far `later` lies after `earlier`, negative when it lies before; correct across the wrap
// as long as the two are less than about 24.8 days apart.
constexpr std::int32_t tick_difference(std::uint32_t later, std::uint32_t earlier) {
  return static_cast<std::int32_t>(later - earlier);
}

}  // namespace turnova
