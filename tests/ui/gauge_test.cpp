/*
 * Runs a table of ranges, positions and text formats, each through a fresh gauge, and compares the
 * text it shows.
 */
#include <gtest/gtest.h>

#include "ui/controls/progress.h"

namespace turnova {
namespace {

TEST(Gauge, ShowsItsProgressAsAPercentageOfItsRangeInItsText) {
  // -2500 in -10000..0 lies 7500 of 10000 above the minimum, hence 75%. An empty range reads 0%,
  // 250 of 100 reads 100%, and text without a placeholder shows unchanged.
  const struct {
    int min, max, progress;
    const char* text;
    const char* shown;
  } cases[] = {
      {0, 10, 5, "%d%%", "50%"},     {0, 37, 37, "%d%%", "100%"},       {0, 3, 1, "%d%%", "33%"},
      {0, 0, 0, "%d%%", "0%"},       {-10000, 0, -2500, "%d%%", "75%"}, {0, 10, 5, "  ", "  "},
      {0, 100, 250, "%d%%", "100%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.progress) + " of " + std::to_string(c.min) + ".." +
                 std::to_string(c.max));
    Gauge gauge(Qt::Horizontal);
    gauge.SetMinValue(c.min);
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.progress);
    gauge.SetText(QString::fromLatin1(c.text));
    EXPECT_EQ(gauge.ShownText(), QString::fromLatin1(c.shown));
  }
}

}  // namespace
}  // namespace turnova
