/*
 * Splits a mask into patterns once, at construction, and then tests names against them until one
 * matches. Matching walks pattern and name side by side, folding only ASCII letters.
 */
#include "library/file_mask.h"

namespace turnova {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match that remembers the last "*" and retries from there: linear in practice and
// never recursive, whatever the pattern.
bool wildcard_match(const std::string& pattern, const std::string& name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      // The last star takes in one more character and the rest starts over. With "*.wav" and
      // "a.b.wav", the first dot matches but "w" fails on "b", so the star grows until it covers
      // "a.b".
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

FileMask::FileMask(const std::string& mask) : text_(mask) {
  std::size_t start = 0;
  while (start <= mask.size()) {
    std::size_t end = mask.find(';', start);
    if (end == std::string::npos) end = mask.size();
    // Empty pieces are dropped: "*.wav;;*.mp3" gives two patterns, and an empty mask gives none,
    // so it matches no name.
    if (end > start) patterns_.push_back(mask.substr(start, end - start));
    start = end + 1;
  }
}

bool FileMask::Matches(const std::string& name) const {
  for (const std::string& pattern : patterns_)
    if (wildcard_match(pattern, name)) return true;
  return false;
}

}  // namespace turnova
