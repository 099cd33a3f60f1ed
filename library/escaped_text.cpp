/*
 * Copies the text in one pass, swapping four characters for two-character escapes. The backslash
 * is among them, so an escape can be told from the same characters in the input.
 */
#include "library/escaped_text.h"

namespace turnova {

std::string escaped_text(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\n':
        escaped += "\\n";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace turnova
