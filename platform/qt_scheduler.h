#pragma once

#include <QObject>
#include <unordered_map>

#include "platform/scheduler.h"
#include "platform/system_clock.h"

class QTimer;

namespace turnova {

// Scheduler on the Qt event loop of the main thread, with the monotonic clock's ticks.
class QtScheduler : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;

  std::uint32_t tickCount() const override;
  Handle callAfter(std::uint32_t delayMs, Callback callback) override;
  void cancel(Handle handle) override;
  // The work runs on a thread of its own while the main thread's event loop goes on, without
  // the user's input, until it is done.
  void runBlocking(const std::function<void()>& work) override;

 private:
  SystemClock clock_;
  QObject context_;
  Handle nextHandle_ = 1;
  std::unordered_map<Handle, QTimer*> timers_;
};

}  // namespace turnova
