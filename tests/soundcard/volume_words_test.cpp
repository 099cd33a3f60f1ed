/*
 * Checks the conversion between volume words of 0 to 65535 and an element's own range, in both
 * directions. The first two tests run over one shared table of ranges, from a two-value one to one
 * wider than a word; the last uses fixed numbers for clamping and for a range whose ends coincide.
 */
#include "soundcard/volume_words.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace turnova {
namespace {

struct Range {
  long min;
  long max;
};

// Ranges of real elements: a sound server's, a codec's 5-bit and 7-bit faders, one below zero.
constexpr Range kRanges[] = {{0, 65536}, {0, 31}, {0, 127}, {-46, 0}, {0, 65535}, {0, 1}};

TEST(VolumeWords, EndsMapOntoEndsAndBack) {
  for (const Range& range : kRanges) {
    SCOPED_TRACE(range.max);
    EXPECT_EQ(WordToRange(0, range.min, range.max), range.min);
    EXPECT_EQ(WordToRange(65535, range.min, range.max), range.max);
    EXPECT_EQ(RangeToWord(range.min, range.min, range.max), 0u);
    EXPECT_EQ(RangeToWord(range.max, range.min, range.max), 65535u);
  }
}

TEST(VolumeWords, AWordComesBackWithinOneStepAndAValueExactly) {
  for (const Range& range : kRanges) {
    SCOPED_TRACE(range.max);
    // Integer division drops the remainder, so 1 is added to cover a full step: 0..31 allows 65535
    // / 31 + 1 = 2115, and 0..65536, where the quotient is 0, still allows 1.
    const long step = 65535 / (range.max - range.min) + 1;
    for (std::uint32_t word = 0; word <= 65535; word += 97) {
      const long value = WordToRange(word, range.min, range.max);
      ASSERT_LE(std::labs(static_cast<long>(RangeToWord(value, range.min, range.max)) -
                          static_cast<long>(word)),
                step)
          << word;
    }
    // Spans below 500 are walked value by value; 0..65536 goes in strides of 1 + 131 = 132.
    for (long value = range.min; value <= range.max; value += 1 + (range.max - range.min) / 500) {
      ASSERT_EQ(WordToRange(RangeToWord(value, range.min, range.max), range.min, range.max), value);
    }
  }
}

TEST(VolumeWords, ValuesOutsideTheRangeAndEmptyRangesAreHeldToTheEnds) {
  EXPECT_EQ(RangeToWord(40, 0, 31), 65535u);
  EXPECT_EQ(RangeToWord(-5, 0, 31), 0u);
  EXPECT_EQ(WordToRange(70000, 0, 31), 31);
  // With both ends at 4 there is no span to scale by, so a word must give 4 and the value 4 must
  // give word 0.
  EXPECT_EQ(WordToRange(30000, 4, 4), 4);
  EXPECT_EQ(RangeToWord(4, 4, 4), 0u);
}

}  // namespace
}  // namespace turnova
