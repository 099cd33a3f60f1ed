/*
 * Checks the text for zero, ordinary, end-of-day, wrapped and negative times.
 */
#include "common/time_text.h"

#include <gtest/gtest.h>

namespace turnova {
namespace {

TEST(TimeText, ReadsAsMinutesAndSecondsOfA1445000MsDay) {
  // The day's 1445000 ms show as 1440 seconds: 1'800'000 is 355'000 into the second day, and
  // 355'000 * 1440 / 1'445'000 = 353.8, cut to 05:53.
  struct Case {
    std::int64_t ms;
    const char* expected;
  } cases[] = {
      {0, "00:00"},         {59'999, "00:59"},    {60'000, "00:59"},    {180'000, "02:59"},
      {1'444'999, "23:59"}, {1'445'000, "00:00"}, {1'800'000, "05:53"}, {-60'000, "00:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(time_text(c.ms), c.expected) << c.ms;
}

}  // namespace
}  // namespace turnova
