#include "platform/virtual_scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace turnova {
namespace {

TEST(VirtualScheduler, RunsDueCallbacksInOrderAndTellsListenersOfEachSpanFirst) {
  VirtualScheduler scheduler(0xFFFFFF00u);
  std::vector<std::string> events;
  scheduler.addTimeListener([&](std::uint64_t from, std::uint64_t to) {
    events.push_back("time " + std::to_string(from) + "-" + std::to_string(to));
  });
  scheduler.callAfter(30, [&] { events.push_back("b"); });
  scheduler.callAfter(10, [&] { events.push_back("a"); });
  scheduler.callAfter(30, [&] { events.push_back("c"); });
  const auto cancelled = scheduler.callAfter(20, [&] { events.push_back("never"); });
  scheduler.cancel(cancelled);

  scheduler.advance(50);

  EXPECT_EQ(events,
            (std::vector<std::string>{"time 0-10", "a", "time 10-30", "b", "c", "time 30-50"}));
  // The tick count is 32 bits and wraps like the system's.
  EXPECT_EQ(scheduler.tickCount(), 0xFFFFFF00u + 50u);
  scheduler.advance(256);
  EXPECT_EQ(scheduler.tickCount(), 50u);
  EXPECT_EQ(tick_difference(scheduler.tickCount(), 0xFFFFFF00u), 306);
}

TEST(VirtualScheduler, CallbackScheduledDuringAdvanceRunsInTheSameAdvanceWhenDue) {
  VirtualScheduler scheduler;
  std::vector<std::uint64_t> ranAt;
  scheduler.callAfter(10, [&] {
    ranAt.push_back(scheduler.elapsedMs());
    scheduler.callAfter(15, [&] { ranAt.push_back(scheduler.elapsedMs()); });
  });
  scheduler.advance(100);
  EXPECT_EQ(ranAt, (std::vector<std::uint64_t>{10, 25}));
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// A callback that schedules itself again at once keeps time at one instant; the bounded advance
// gives up there, while an ordinary run of timers ends where it was asked to.
TEST(VirtualScheduler, ABoundedAdvanceGivesUpOnCallbacksThatNeverLetTimeMove) {
  VirtualScheduler scheduler;
  std::function<void()> again = [&] { scheduler.callAfter(0, again); };
  scheduler.callAfter(5, again);
  EXPECT_FALSE(scheduler.advanceAtMost(100, 50));
  EXPECT_EQ(scheduler.callbacksRun(), 50u);
  EXPECT_EQ(scheduler.elapsedMs(), 5u);

  VirtualScheduler timers;
  std::function<void()> tick = [&] { timers.callAfter(10, tick); };
  timers.callAfter(10, tick);
  EXPECT_TRUE(timers.advanceAtMost(100, 50));
  EXPECT_EQ(timers.callbacksRun(), 10u);
  EXPECT_EQ(timers.elapsedMs(), 100u);
}

// A callback may advance time itself, as a modal box does while timers go on under it; what
// comes due meanwhile runs inside it, and the outer advance goes on from there.
TEST(VirtualScheduler, AnAdvanceInsideACallbackRunsWhatComesDueMeanwhile) {
  VirtualScheduler scheduler;
  std::vector<std::string> events;
  scheduler.callAfter(10, [&] {
    events.push_back("box opens at " + std::to_string(scheduler.elapsedMs()));
    scheduler.advance(30);
    events.push_back("box closes at " + std::to_string(scheduler.elapsedMs()));
  });
  scheduler.callAfter(
      20, [&] { events.push_back("tick at " + std::to_string(scheduler.elapsedMs())); });
  scheduler.callAfter(
      60, [&] { events.push_back("tick at " + std::to_string(scheduler.elapsedMs())); });
  scheduler.advance(100);
  EXPECT_EQ(events, (std::vector<std::string>{"box opens at 10", "tick at 20", "box closes at 40",
                                              "tick at 60"}));
  EXPECT_EQ(scheduler.elapsedMs(), 100u);
}

TEST(VirtualScheduler, TimeSpentOnTheMainThreadPlaysOnAndRunsTheCallbacksDueLate) {
  VirtualScheduler scheduler;
  std::vector<std::uint64_t> spans;
  scheduler.addTimeListener(
      [&](std::uint64_t from, std::uint64_t to) { spans.push_back(to - from); });
  std::vector<std::uint64_t> ranAt;
  scheduler.callAfter(100, [&] { ranAt.push_back(scheduler.elapsedMs()); });
  scheduler.spend(300);
  EXPECT_TRUE(ranAt.empty());
  EXPECT_EQ(spans, std::vector<std::uint64_t>{300});
  scheduler.advance(0);
  EXPECT_EQ(ranAt, std::vector<std::uint64_t>{300});
}

TEST(VirtualScheduler, TimeSpentByBlockingWorkRunsTheCallbacksWhenDue) {
  VirtualScheduler scheduler;
  std::vector<std::uint64_t> ranAt;
  scheduler.callAfter(100, [&] { ranAt.push_back(scheduler.elapsedMs()); });
  scheduler.callAfter(250, [&] {
    // Blocking work begun from a callback that runs under other blocking work.
    scheduler.runBlocking([&] { scheduler.spend(50); });
    ranAt.push_back(scheduler.elapsedMs());
  });
  scheduler.runBlocking([&] { scheduler.spend(400); });
  EXPECT_EQ(ranAt, (std::vector<std::uint64_t>{100, 300}));
  EXPECT_EQ(scheduler.elapsedMs(), 400u);
  // Out of the work again, time spent holds the callbacks back.
  scheduler.callAfter(10, [&] { ranAt.push_back(scheduler.elapsedMs()); });
  scheduler.spend(20);
  EXPECT_EQ(ranAt.size(), 2u);
}

TEST(VirtualScheduler, BlockingWorkPassesOnWhatItRaises) {
  VirtualScheduler scheduler;
  EXPECT_THROW(scheduler.runBlocking([] { throw std::runtime_error("unreadable"); }),
               std::runtime_error);
  // Spent afterwards, time is the main thread's again.
  bool ran = false;
  scheduler.callAfter(10, [&] { ran = true; });
  scheduler.spend(20);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace turnova
