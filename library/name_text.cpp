#include "library/name_text.h"

namespace turnova {
namespace {

// The length of the valid UTF-8 sequence at the start of `bytes` and its code point; 0 when
// the bytes there are not one (a stray continuation byte, a cut or overlong sequence, a
// surrogate, a code point beyond U+10FFFF).
std::size_t utf8_sequence(std::string_view bytes, char32_t& code) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString name_text(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  while (!bytes.empty()) {
    char32_t code = 0;
    std::size_t length = utf8_sequence(bytes, code);
    if (length == 0) {
      const unsigned char stray = static_cast<unsigned char>(bytes.front());
      code = stray >= 0xA0 ? stray : char32_t{0xFFFD};
      length = 1;
    }
    if (QChar::requiresSurrogates(code)) {
      text += QChar(QChar::highSurrogate(code));
      text += QChar(QChar::lowSurrogate(code));
    } else {
      text += QChar(static_cast<char16_t>(code));
    }
    bytes.remove_prefix(length);
  }
  return text;
}

}  // namespace turnova
