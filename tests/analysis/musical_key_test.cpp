/*
 * Checks the conversions between a key, its name and its place on the mixing wheel, in both
 * directions. Known pairs anchor the mapping, a sweep over all 24 keys shows that no two share a
 * place, and a table of spellings fixes what the parser takes and refuses.
 */
#include "analysis/musical_key.h"

#include <gtest/gtest.h>

namespace turnova {
namespace {

TEST(MusicalKey, EveryKeyHasItsNameAndWheelPlace) {
  struct Case {
    MusicalKey key;
    const char* name;
    const char* wheel;
  };
  const Case cases[] = {
      {{9, true}, "A minor", "8A"},  {{0, false}, "C major", "8B"},  {{4, true}, "E minor", "9A"},
      {{7, false}, "G major", "9B"}, {{1, true}, "C# minor", "12A"}, {{4, false}, "E major", "12B"},
      {{8, true}, "G# minor", "1A"}, {{11, false}, "B major", "1B"}, {{2, true}, "D minor", "7A"},
      {{5, false}, "F major", "7B"}, {{10, true}, "A# minor", "3A"}, {{6, false}, "F# major", "2B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyName(c.key), c.name);
    EXPECT_EQ(WheelName(c.key), c.wheel) << c.name;
  }
}

TEST(MusicalKey, TheWheelHoldsEachKeyOnceAndReadsBack) {
  // Indexed by the wheel number itself, so row 0 stays unused. The range asserts must come before
  // the lookup, as a number outside 1 to 12 could index past the array. 24 keys without a clash in
  // 24 places fill the wheel.
  bool seen[13][2] = {};
  for (int tonic = 0; tonic < 12; ++tonic) {
    for (bool minor : {false, true}) {
      const MusicalKey key{tonic, minor};
      const int number = WheelNumber(key);
      ASSERT_GE(number, 1);
      ASSERT_LE(number, 12);
      EXPECT_FALSE(seen[number][minor]) << KeyName(key);
      seen[number][minor] = true;
      EXPECT_EQ(ParseKeyText(WheelName(key)), key);
      EXPECT_EQ(ParseKeyText(KeyName(key)), key);
    }
  }
}

TEST(MusicalKey, TagSpellingsAreRead) {
  struct Case {
    const char* text;
    std::optional<MusicalKey> key;
  };
  // Flats become the pitch class of their sharp, so Bb is 10, and Cb wraps below C to 11. A lone B
  // is the note, not a wheel letter, and text left over after a valid key makes the whole spelling
  // unreadable.
  const Case cases[] = {
      {"Am", MusicalKey{9, true}},
      {"a min", MusicalKey{9, true}},
      {"F#m", MusicalKey{6, true}},
      {"Gb", MusicalKey{6, false}},
      {"Bbmaj", MusicalKey{10, false}},
      {"Ebm", MusicalKey{3, true}},
      {"08B", MusicalKey{0, false}},
      {"12A", MusicalKey{1, true}},
      {"C#", MusicalKey{1, false}},
      {"B", MusicalKey{11, false}},
      {"Cb", MusicalKey{11, false}},
      {"o", std::nullopt},
      {"", std::nullopt},
      {"13A", std::nullopt},
      {"8C", std::nullopt},
      {"H minor", std::nullopt},
      {"A minorish", std::nullopt},
      {"123456789012A", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseKeyText(c.text), c.key) << c.text;
}

}  // namespace
}  // namespace turnova
