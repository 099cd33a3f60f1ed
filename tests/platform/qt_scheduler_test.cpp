// Blocking work on the Qt scheduler: done on a thread of its own while the main thread's
// callbacks go on.
#include "platform/qt_scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace turnova {
namespace {

TEST(QtScheduler, BlockingWorkRunsOffTheMainThreadWhileItsCallbacksRun) {
  QtScheduler scheduler;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::promise<std::thread::id> callbackRan;
  scheduler.callAfter(0, [&] { callbackRan.set_value(std::this_thread::get_id()); });
  std::thread::id workThread;
  std::future_status waited = std::future_status::timeout;
  scheduler.runBlocking([&] {
    workThread = std::this_thread::get_id();
    // Done only once the main thread has run the callback; bounded, so a scheduler that held
    // its callbacks back fails rather than hangs.
    waited = callbackRan.get_future().wait_for(std::chrono::seconds(20));
  });
  EXPECT_EQ(waited, std::future_status::ready);
  EXPECT_NE(workThread, mainThread);
}

TEST(QtScheduler, BlockingWorkPassesOnWhatItRaisesAndMayBeNested) {
  QtScheduler scheduler;
  bool nestedRan = false;
  scheduler.callAfter(0, [&] { scheduler.runBlocking([&] { nestedRan = true; }); });
  std::promise<void> nestedDone;
  scheduler.callAfter(0, [&] { nestedDone.set_value(); });
  EXPECT_THROW(scheduler.runBlocking([&] {
    nestedDone.get_future().wait_for(std::chrono::seconds(20));
    throw std::runtime_error("unreadable");
  }),
               std::runtime_error);
  EXPECT_TRUE(nestedRan);
}

}  // namespace
}  // namespace turnova
