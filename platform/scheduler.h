#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace turnova {

// Runs callbacks on the main thread after a delay. Every timer of the program goes through one
// scheduler, so tests can drive the whole program with virtual time.
class Scheduler : public Clock {
 public:
  using Callback = std::function<void()>;
  using Handle = std::uint64_t;

  // Runs `callback` once, `delayMs` from now. The handle stays valid until the callback has run
  // or has been cancelled.
  virtual Handle callAfter(std::uint32_t delayMs, Callback callback) = 0;
  // Forgets a pending callback; unknown or spent handles are ignored.
  virtual void cancel(Handle handle) = 0;
  // Runs `work`, which may take long (a file opened on a slow disk) and must touch nothing the
  // callbacks touch, while the callbacks that come due go on running on the main thread, as
  // they do under a modal box; the user's input waits. Returns once `work` is done, passing on
  // what it raised. May be called again from a callback that runs meanwhile.
  virtual void runBlocking(const std::function<void()>& work) = 0;
};

}  // namespace turnova
