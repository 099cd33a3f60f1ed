#pragma once

#include <cstdint>

namespace turnova {

// A volume word (0 silent .. 65535 full) on an element's own range [min, max] and back. Both
// round to the nearest step, so a word written and read back comes within one step of the range;
// a value read and written back is the same value.
long WordToRange(std::uint32_t word, long min, long max);
std::uint32_t RangeToWord(long value, long min, long max);

}  // namespace turnova
