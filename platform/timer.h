#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "platform/scheduler.h"

namespace turnova {

// A periodic timer whose handler runs on the main thread through the scheduler.
// - The first tick comes one full interval after enabling; the next interval is counted from
//   the moment the handler returns, so ticks never overlap.
// - A tick that comes due after the timer was disabled never runs.
// - Changing the interval of a running timer restarts its wait; interval 0 never ticks.
class Timer {
 public:
  static constexpr std::uint32_t kDefaultInterval = 1000;

  explicit Timer(Scheduler& scheduler, std::uint32_t interval = kDefaultInterval);
  virtual ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t interval);

  std::function<void()> OnTimer;
  // Receives what a handler throws; the timer then carries on. Without it the error goes on to
  // whoever runs the scheduler.
  std::function<void(const std::exception&)> OnError;

 private:
  void arm();
  void disarm();
  void tick(std::uint64_t generation);
  void rearmIfUntouched(std::uint64_t generation);

  Scheduler& scheduler_;
  std::uint32_t interval_;
  bool enabled_ = false;
  std::uint64_t generation_ = 0;
  Scheduler::Handle pending_ = 0;
};

}  // namespace turnova
