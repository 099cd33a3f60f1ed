/*
 * Finds where things sit in JSON text so that a message can name a line. arrayElementOffset scans
 * the raw bytes once, following the nesting depth and the last top-level key; lineAt turns a byte
 * offset into a line by counting newlines. The scan checks no syntax and counts on text that a
 * JSON parser has accepted.
 */
#include "controllers/json_lines.h"

#include <algorithm>
#include <string>

namespace turnova {

int lineAt(std::string_view text, std::size_t offset) {
  // An offset past the end counts as the end, which gives the last line.
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

std::optional<std::size_t> arrayElementOffset(std::string_view text, std::string_view key,
                                              std::size_t index) {
  int depth = 0;
  std::string lastKey;   // the last string met at depth 1 (a key of the top-level object)
  bool inArray = false;  // inside the array under `key`
  bool expectElement = false;
  std::size_t element = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // Comes before the cases below, so a string or object element is caught at its opening byte.
    // The ']' test keeps an empty array from having an element 0.
    if (inArray && depth == 2 && expectElement && c != ']') {
      if (element == index) return i;
      ++element;
      expectElement = false;
    }
    if (c == '"') {
      const std::size_t start = i + 1;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        // An escaped quote must not end the string.
        if (text[i] == '\\') ++i;
      }
      const std::size_t end = std::min(i, text.size());
      std::size_t next = end + 1;
      while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' ||
                                    text[next] == '\n')) {
        ++next;
      }
      // Without the colon the string is a value and must not replace the key.
      if (depth == 1 && next < text.size() && text[next] == ':') {
        lastKey = std::string(text.substr(start, end - start));
      }
    } else if (c == '{' || c == '[') {
      ++depth;
      if (depth == 2 && c == '[' && lastKey == key) {
        inArray = true;
        expectElement = true;
      }
    } else if (c == '}' || c == ']') {
      if (depth == 2 && inArray) return std::nullopt;
      --depth;
    } else if (c == ',' && inArray && depth == 2) {
      expectElement = true;
    }
  }
  return std::nullopt;
}

}  // namespace turnova
