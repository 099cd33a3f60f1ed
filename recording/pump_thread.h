#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace turnova {

// A writer's thread: calls its pump every interval until it is stopped. What is left after the
// last pass is the owner's to take.
class PumpThread {
 public:
  PumpThread() = default;
  ~PumpThread() { Stop(); }
  PumpThread(const PumpThread&) = delete;
  PumpThread& operator=(const PumpThread&) = delete;

  void Start(std::chrono::milliseconds interval, std::function<void()> pump);
  // Returns once the pass under way, if any, has ended; at once when the thread never started.
  void Stop();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace turnova
