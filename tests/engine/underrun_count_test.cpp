// When an output stream's device ran dry, told from its callbacks' times alone.
#include "engine/underrun_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace turnova {
namespace {

constexpr std::int64_t kBufferMs = 20;
constexpr std::uint32_t kRate = 44100;
// What a callback hands over in steady play: 10 ms.
constexpr std::uint64_t kPeriod = 441;

struct Call {
  std::int64_t afterMs;  // since the callback before, or since the start for the first
  std::uint64_t frames;
  bool underflow;
  // What the host says its device still held, when it says.
  std::optional<double> queuedMs = std::nullopt;
};

struct Script {
  std::vector<Call> calls;
  // `count` callbacks of one period, `afterMs` apart.
  Script& steady(int count, std::int64_t afterMs = 10) {
    for (int i = 0; i < count; ++i) calls.push_back({afterMs, kPeriod, false});
    return *this;
  }
  Script& call(std::int64_t afterMs, std::uint64_t frames = kPeriod, bool underflow = false) {
    calls.push_back({afterMs, frames, underflow});
    return *this;
  }
  // A callback after which the host says its device held `queuedMs`.
  Script& queued(std::int64_t afterMs, double queuedMs) {
    calls.push_back({afterMs, kPeriod, false, queuedMs});
    return *this;
  }
  // An hour of callbacks whose device clock runs `sign` 0.01% away from the system's: one
  // millisecond more (or less) every thousand callbacks.
  Script& drifting(int sign) {
    for (int i = 0; i < 360000; ++i)
      calls.push_back({i % 1000 == 0 ? 10 + sign : 10, kPeriod, false});
    return *this;
  }
};

struct Case {
  const char* name;
  Script script;
  std::uint64_t underruns;
};

std::uint64_t Underruns(const Script& script) {
  std::int64_t now = 5000;
  UnderrunCount count(now, kBufferMs);
  std::uint64_t underruns = 0;
  for (const Call& call : script.calls) {
    now += call.afterMs;
    if (count.Callback(now, call.frames, kRate, call.queuedMs, call.underflow)) ++underruns;
  }
  return underruns;
}

class Underrun : public testing::TestWithParam<Case> {};

TEST_P(Underrun, IsCountedExactlyWhenTheDeviceRanDry) {
  EXPECT_EQ(Underruns(GetParam().script), GetParam().underruns);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Underrun,
    testing::Values(
        Case{"SteadyPlay", Script{}.call(2).steady(1000), 0},
        // The sound system takes its first 100 ms at once and then waits for the device.
        Case{"StartUpBurst", Script{}.call(1).steady(9, 0).call(95).steady(1000), 0},
        Case{"LateCallbackInPlay", Script{}.call(2).steady(500).call(35).steady(100), 1},
        // The device played out the silence it started with before the first sound came.
        Case{"FirstCallbackLate", Script{}.call(45).steady(100), 1},
        // A stall in the track's first 100 ms, under heavy load.
        Case{"StallAtTheStart", Script{}.call(2).steady(8).call(35).steady(100), 1},
        Case{"HostSaysItRanDry", Script{}.call(2).steady(300).call(10, kPeriod, true).steady(9), 1},
        Case{"SlowerDeviceClockForAnHour", Script{}.call(2).drifting(+1), 0},
        Case{"FasterDeviceClockThenAStall", Script{}.call(2).drifting(-1).call(35).steady(10), 1},
        // As the sound server does: the first periods fill the device, which then waits over a
        // second before it plays, still holding them.
        Case{"HostsDeviceWaitsFullBeforeItPlays",
             Script{}.queued(8, 0).queued(1, 8).queued(0, 17).queued(0, 25).queued(1100, 34).queued(
                 9, 34),
             0},
        // The host's device held nothing at the third callback: what it had was played out.
        Case{"HostsDeviceEmptiedInTheFirstPeriods",
             Script{}.queued(8, 0).queued(9, 8).queued(30, 0).queued(9, 8), 1},
        // The host reports the underflow a callback after the device was found empty, and
        // refills it over a few callbacks: one underrun. A second stall is a second one.
        Case{"OneStallSeenTwiceByTheHost",
             Script{}.queued(8, 0).queued(9, 25).queued(300, 0).call(1, kPeriod, true).queued(0, 8),
             1},
        Case{"TwoStalls", Script{}.call(2).steady(200).call(40).steady(200).call(40).steady(10),
             2}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace turnova
