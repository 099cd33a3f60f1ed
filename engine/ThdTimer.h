#pragma once

#include "platform/timer.h"

namespace turnova {

// The engine's timer: counts its interval away from the handler and runs OnTimer on the main
// thread through the scheduler; the next interval starts when the handler has returned, a tick
// due after disabling is dropped, and changing the interval restarts the wait.
class TThreadedTimer : public Timer {
 public:
  explicit TThreadedTimer(Scheduler& scheduler) : Timer(scheduler) {}
};

}  // namespace turnova
