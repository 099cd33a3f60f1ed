/*
 * Calls a pump on a thread of its own, waiting on a condition variable between passes so that Stop
 * can cut the wait short and join.
 */
#include "recording/pump_thread.h"

namespace turnova {

void PumpThread::Start(std::chrono::milliseconds interval, std::function<void()> pump) {
  thread_ = std::thread([this, interval, pump = std::move(pump)] {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      wake_.wait_for(lock, interval, [this] { return quit_; });
      lock.unlock();
      // Runs unlocked, so Stop can set quit_ during a long pass.
      pump();
      lock.lock();
    }
  });
}

void PumpThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace turnova
