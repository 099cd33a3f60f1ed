#pragma once

#include <string>
#include <vector>

namespace turnova {

// A list of wildcard patterns separated by ";" ("*.wav;*.Mp3"). "*" stands for any run of
// characters, "?" for one; letters match without regard to case; an empty pattern matches
// nothing.
class FileMask {
 public:
  explicit FileMask(const std::string& mask = {});

  bool Matches(const std::string& name) const;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string> patterns_;
};

}  // namespace turnova
