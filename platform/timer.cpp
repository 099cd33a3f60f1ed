#include "platform/timer.h"

namespace turnova {

Timer::Timer(Scheduler& scheduler, std::uint32_t interval)
    : scheduler_(scheduler), interval_(interval) {}

Timer::~Timer() { disarm(); }

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled_) {
    arm();
  } else {
    disarm();
  }
}

void Timer::SetInterval(std::uint32_t interval) {
  const bool wasEnabled = enabled_;
  SetEnabled(false);
  interval_ = interval;
  SetEnabled(wasEnabled);
}

void Timer::arm() {
  disarm();
  if (interval_ == 0) return;
  const std::uint64_t generation = ++generation_;
  pending_ = scheduler_.callAfter(interval_, [this, generation] { tick(generation); });
}

void Timer::disarm() {
  ++generation_;
  if (pending_ != 0) scheduler_.cancel(pending_);
  pending_ = 0;
}

void Timer::tick(std::uint64_t generation) {
  if (generation != generation_ || !enabled_) return;
  pending_ = 0;
  try {
    if (OnTimer) OnTimer();
  } catch (const std::exception& error) {
    if (!OnError) {
      rearmIfUntouched(generation);
      throw;
    }
    OnError(error);
  }
  rearmIfUntouched(generation);
}

void Timer::rearmIfUntouched(std::uint64_t generation) {
  // The handler may have disabled, re-armed or retimed this timer; only an untouched one is
  // armed again here.
  if (enabled_ && generation == generation_) arm();
}

}  // namespace turnova
