#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace turnova {

// Texts kept in large blocks, so that many of them cost no allocation each. The views it gives
// stay valid, and in place, as long as the store lives (a moved store keeps them).
class TextStore {
 public:
  TextStore() = default;
  TextStore(TextStore&&) = default;
  TextStore& operator=(TextStore&&) = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // A copy of `text`.
  std::string_view Copy(std::string_view text);
  // A copy of `text` held once however often it is asked for, as the artists, albums and genres
  // of a collection repeat from track to track.
  std::string_view Shared(std::string_view text);

 private:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlockSize;
  std::unordered_set<std::string_view> shared_;
};

}  // namespace turnova
