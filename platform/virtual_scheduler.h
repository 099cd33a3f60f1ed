#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/scheduler.h"

namespace turnova {

// A scheduler in virtual time for tests and offline rendering. Time moves only in advance():
// due callbacks run in order of their due time (ties in the order they were scheduled), and
// before each one the time listeners (the virtual sound backend) are told of the span that
// has passed, so sound is "played" exactly up to the moment each handler runs.
class VirtualScheduler : public Scheduler {
 public:
  // Listeners receive the span [from, to) in milliseconds since the scheduler's start.
  using TimeListener = std::function<void(std::uint64_t fromMs, std::uint64_t toMs)>;

  explicit VirtualScheduler(std::uint32_t startTick = 1000);

  std::uint32_t tickCount() const override;
  Handle callAfter(std::uint32_t delayMs, Callback callback) override;
  void cancel(Handle handle) override;
  // Runs `work` at once; time it spends (see spend) runs the callbacks that come due.
  void runBlocking(const std::function<void()>& work) override;

  // The code running now takes `ms` of time, as a read from a slow disk does. Inside work
  // handed to runBlocking, which the program runs off the main thread, the callbacks due
  // meanwhile run as time moves; anywhere else the main thread is busy: the sound plays on, and
  // the callbacks due meanwhile run late, once an advance goes on from there.
  void spend(std::uint64_t ms);

  // Moves time forward by `ms`, running everything that comes due on the way.
  void advance(std::uint64_t ms);
  // The same, but gives up once `maxCallbacks` callbacks have run, as when callbacks keep
  // scheduling one another at one instant and time would never move: false then, with time
  // where the last callback ran. An advance may run inside a callback (a modal box under which
  // the timers go on).
  bool advanceAtMost(std::uint64_t ms, std::uint64_t maxCallbacks);
  // Callbacks run since construction.
  std::uint64_t callbacksRun() const { return callbacksRun_; }
  // From now on every callback runs `ms` after it comes due, as on a main thread kept busy by
  // other work.
  void setLatency(std::uint32_t ms) { latencyMs_ = ms; }
  // Milliseconds of virtual time since construction.
  std::uint64_t elapsedMs() const { return now_; }
  std::size_t pendingCount() const { return pending_.size(); }

  // Returns an id for removeTimeListener.
  int addTimeListener(TimeListener listener);
  void removeTimeListener(int id);

 private:
  void moveTimeTo(std::uint64_t ms);

  std::uint32_t startTick_;
  std::uint64_t now_ = 0;
  std::uint32_t latencyMs_ = 0;
  std::uint64_t callbacksRun_ = 0;
  // How many runBlocking calls are under way.
  int blockingWork_ = 0;
  Handle nextHandle_ = 1;
  // Keyed by (due time, handle): the handle grows with each call, so ties keep their order.
  std::map<std::pair<std::uint64_t, Handle>, Callback> pending_;
  std::map<Handle, std::uint64_t> dueOf_;
  std::vector<std::pair<int, TimeListener>> listeners_;
  int nextListenerId_ = 1;
};

}  // namespace turnova
