#include "platform/virtual_scheduler.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace turnova
