#include "platform/timer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/virtual_scheduler.h"

namespace turnova {
namespace {

class TimerTest : public ::testing::Test {
 protected:
  // Records the virtual time of every tick.
  void record(Timer& timer) {
    timer.OnTimer = [this] { ticks.push_back(scheduler.elapsedMs()); };
  }

  VirtualScheduler scheduler;
  std::vector<std::uint64_t> ticks;
};

TEST_F(TimerTest, DefaultsToOneSecondAndDisabled) {
  Timer timer(scheduler);
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_FALSE(timer.Enabled());
  record(timer);
  scheduler.advance(5000);
  EXPECT_TRUE(ticks.empty());
}

TEST_F(TimerTest, FirstTickOneIntervalAfterEnablingThenEveryInterval) {
  Timer timer(scheduler, 250);
  record(timer);
  scheduler.advance(100);
  timer.SetEnabled(true);
  scheduler.advance(800);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{350, 600, 850}));
}

TEST_F(TimerTest, NextIntervalCountsFromTheEndOfTheHandler) {
  Timer timer(scheduler, 100);
  // A handler that takes 30 ms of virtual time (the scheduler advances inside it).
  timer.OnTimer = [&] {
    ticks.push_back(scheduler.elapsedMs());
    if (ticks.size() == 1) scheduler.advance(30);
  };
  timer.SetEnabled(true);
  scheduler.advance(300);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{100, 230}));
}

TEST_F(TimerTest, DisablingDropsThePendingTickAndReenablingWaitsAFullInterval) {
  Timer timer(scheduler, 100);
  record(timer);
  timer.SetEnabled(true);
  scheduler.advance(90);
  timer.SetEnabled(false);
  scheduler.advance(50);
  EXPECT_TRUE(ticks.empty());
  timer.SetEnabled(true);  // at 140
  scheduler.advance(150);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{240}));
}

TEST_F(TimerTest, HandlerDisablingItsTimerStopsIt) {
  Timer timer(scheduler, 50);
  timer.OnTimer = [&] {
    ticks.push_back(scheduler.elapsedMs());
    timer.SetEnabled(false);
  };
  timer.SetEnabled(true);
  scheduler.advance(500);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{50}));
}

TEST_F(TimerTest, ChangingTheIntervalRestartsTheWaitAndZeroNeverTicks) {
  Timer timer(scheduler, 100);
  record(timer);
  timer.SetEnabled(true);
  scheduler.advance(80);
  timer.SetInterval(100);  // same value, still a restart
  scheduler.advance(150);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{180}));
  timer.SetInterval(0);
  EXPECT_TRUE(timer.Enabled());
  scheduler.advance(1000);
  EXPECT_EQ(ticks.size(), 1u);
  // A disabled timer keeps its new interval for later.
  timer.SetEnabled(false);
  timer.SetInterval(40);
  EXPECT_FALSE(timer.Enabled());
  timer.SetEnabled(true);
  scheduler.advance(40);
  EXPECT_EQ(ticks.size(), 2u);
}

TEST_F(TimerTest, HandlerRetimingItsOwnTimerIsArmedOnceWithTheNewInterval) {
  Timer timer(scheduler, 100);
  timer.OnTimer = [&] {
    ticks.push_back(scheduler.elapsedMs());
    timer.SetEnabled(false);
    timer.SetInterval(30);
    timer.SetEnabled(true);
  };
  timer.SetEnabled(true);
  scheduler.advance(200);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{100, 130, 160, 190}));
  EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST_F(TimerTest, ErrorsGoToOnErrorAndTheTimerCarriesOn) {
  Timer timer(scheduler, 100);
  std::vector<std::string> errors;
  timer.OnTimer = [&] {
    ticks.push_back(scheduler.elapsedMs());
    throw std::runtime_error("refill failed");
  };
  timer.OnError = [&](const std::exception& error) { errors.push_back(error.what()); };
  timer.SetEnabled(true);
  scheduler.advance(200);
  EXPECT_EQ(ticks.size(), 2u);
  EXPECT_EQ(errors, (std::vector<std::string>{"refill failed", "refill failed"}));

  // Without a handler for errors the error reaches whoever runs the scheduler, and the timer
  // still ticks afterwards.
  timer.OnError = nullptr;
  EXPECT_THROW(scheduler.advance(100), std::runtime_error);
  record(timer);
  scheduler.advance(100);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{100, 200, 300, 400}));
}

TEST_F(TimerTest, DestroyingAnEnabledTimerCancelsItsTick) {
  {
    Timer timer(scheduler, 100);
    record(timer);
    timer.SetEnabled(true);
  }
  EXPECT_EQ(scheduler.pendingCount(), 0u);
  scheduler.advance(500);
  EXPECT_TRUE(ticks.empty());
}

}  // namespace
}  // namespace turnova
