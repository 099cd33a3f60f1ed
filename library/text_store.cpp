#include "library/text_store.h"

#include <cstring>

namespace turnova {

std::string_view TextStore::Copy(std::string_view text) {
  if (text.empty()) return {};
  char* at = nullptr;
  if (text.size() > kBlockSize / 4) {
    // A long text gets a block of its own, put first so that the block being filled stays last.
    blocks_.insert(blocks_.begin(), std::make_unique<char[]>(text.size()));
    at = blocks_.front().get();
  } else {
    if (text.size() > kBlockSize - used_) {
      blocks_.push_back(std::make_unique<char[]>(kBlockSize));
      used_ = 0;
    }
    at = blocks_.back().get() + used_;
    used_ += text.size();
  }
  std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

std::string_view TextStore::Shared(std::string_view text) {
  if (const auto found = shared_.find(text); found != shared_.end()) return *found;
  const std::string_view kept = Copy(text);
  shared_.insert(kept);
  return kept;
}

}  // namespace turnova
