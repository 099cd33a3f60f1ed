#pragma once

#include <cstdint>
#include <string>

namespace turnova {

// The five-character "mm:ss" text of the deck and preview time displays. The time is read as a
// fraction of a day of 1,445,000 ms, so it wraps back to "00:00" at 1,445,000 ms; the sign of a
// negative time is dropped.
std::string time_text(std::int64_t milliseconds);

}  // namespace turnova
