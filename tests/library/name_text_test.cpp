// How file names read: UTF-8 as itself, any other byte as its Latin-1 character.

#include "library/name_text.h"

#include <gtest/gtest.h>

namespace turnova {
namespace {

// Bytes that form no valid UTF-8 are read one by one: from 0xA0 up as their Latin-1 character,
// from 0x80 to 0x9F, control codes there, as U+FFFD. So the cut sequence E2 82 gives â and U+FFFD,
// and the surrogate ED A0 80 gives í, a no-break space and U+FFFD. The overlong C0 AF must not
// turn into a slash, which would change how a path reads.
TEST(NameText, ReadsUtf8AsItselfAndEveryOtherByteAsLatin1) {
  const struct {
    const char* what;
    std::string bytes;
    QString text;
  } cases[] = {
      {"plain", "song.mp3", QStringLiteral("song.mp3")},
      {"UTF-8 accents", "can\xc3\xa7\xc3\xa3o.mp3", QStringLiteral("canção.mp3")},
      {"Latin-1 accents", "can\xe7\xe3o.mp3", QStringLiteral("canção.mp3")},
      {"UTF-8 beside Latin-1", "\xc3\x81rvore \xe9", QStringLiteral("Árvore é")},
      {"four-byte UTF-8", "\xf0\x9f\x8e\xb5.mp3", QStringLiteral("\U0001F3B5.mp3")},
      {"stray continuation", "a\x80z", QStringLiteral("a\uFFFDz")},
      {"C1 range", "a\x9f", QStringLiteral("a\uFFFD")},
      {"cut sequence at the end", "x\xe2\x82", QStringLiteral("x\u00e2\uFFFD")},
      {"cut sequence inside", "\xe2\x82y", QStringLiteral("\u00e2\uFFFDy")},
      {"overlong slash", "\xc0\xaf", QStringLiteral("\u00c0\u00af")},
      {"surrogate", "\xed\xa0\x80", QStringLiteral("\u00ed\u00a0\uFFFD")},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", QStringLiteral("\u00f4\uFFFD\uFFFD\uFFFD")},
      {"bytes 0xFE 0xFF", "\xfe\xff", QStringLiteral("\u00fe\u00ff")},
      {"empty", "", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(name_text(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace turnova
