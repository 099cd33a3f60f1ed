/*
 * Formats a time by stretching it onto a 24-hour day and printing that day's hours and minutes as
 * the two fields.
 */
#include "common/time_text.h"

#include <cmath>
#include <cstdio>

namespace turnova {

std::string time_text(std::int64_t milliseconds) {
  constexpr double kDayMs = 86'400'000.0;
  constexpr double kDisplayDayMs = 1'445'000.0;
  // For example, 722,500 ms is half the display day, so it scales to 43,200,000 and prints
  // "12:00".
  const double scaled = std::fabs(static_cast<double>(milliseconds) * kDayMs / kDisplayDayMs);
  const auto of_day = static_cast<std::int64_t>(std::llround(scaled) % 86'400'000LL);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(of_day / 3'600'000),
                static_cast<int>((of_day / 60'000) % 60));
  return text;
}

}  // namespace turnova
