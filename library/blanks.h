#pragma once

#include <string>

namespace turnova {

// `text` without its leading and trailing blanks (spaces and control characters).
inline std::string trim_blanks(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace turnova
