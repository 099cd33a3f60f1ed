#include "recording/stream_sum.h"

#include <algorithm>
#include <limits>

namespace turnova {

std::uint64_t StreamSum::Add(std::uint64_t first, const std::int16_t* stereo,
                             std::uint64_t frames) {
  if (startAtFirst_ && pending_.empty()) taken_ = first;
  const std::uint64_t late = first < taken_ ? std::min(taken_ - first, frames) : 0;
  if (late == frames) return late;
  const std::uint64_t from = first + late;
  // What lies between the last sound and this is silence, and takes no room.
  if (pending_.empty()) {
    start_ = from;
  } else if (from < start_) {
    pending_.insert(pending_.begin(), static_cast<std::size_t>(start_ - from) * 2, 0);
    start_ = from;
  }
  const auto needed = static_cast<std::size_t>(from - start_ + frames - late) * 2;
  if (pending_.size() < needed) pending_.resize(needed, 0);
  auto into = pending_.begin() + static_cast<std::ptrdiff_t>((from - start_) * 2);
  for (std::uint64_t i = late * 2; i < frames * 2; ++i) *into++ += stereo[i];
  return late;
}

void StreamSum::Remove(std::uint64_t first, const std::int16_t* stereo, std::uint64_t frames) {
  if (first < taken_ || first < start_ || (first - start_ + frames) * 2 > pending_.size()) return;
  auto from = pending_.begin() + static_cast<std::ptrdiff_t>((first - start_) * 2);
  for (std::uint64_t i = 0; i < frames * 2; ++i) *from++ -= stereo[i];
  if (!startAtFirst_) return;
  // Nothing was taken yet: the sum still starts with its first sound.
  const auto sound =
      std::find_if(pending_.begin(), pending_.end(), [](std::int32_t sum) { return sum != 0; });
  const std::ptrdiff_t silent = (sound - pending_.begin()) / 2 * 2;
  pending_.erase(pending_.begin(), pending_.begin() + silent);
  start_ += static_cast<std::uint64_t>(silent / 2);
  taken_ = start_;
}

void StreamSum::TakeUntil(std::uint64_t until, std::vector<std::int16_t>& out) {
  out.clear();
  if (until <= taken_) return;
  out.assign(static_cast<std::size_t>(until - taken_) * 2, 0);
  if (!pending_.empty() && start_ < until) {
    const auto silent = static_cast<std::size_t>(start_ > taken_ ? start_ - taken_ : 0) * 2;
    const std::size_t count = std::min(pending_.size(), out.size() - silent);
    const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(count);
    std::transform(pending_.begin(), end, out.begin() + static_cast<std::ptrdiff_t>(silent),
                   [](std::int32_t sum) {
                     return static_cast<std::int16_t>(
                         std::clamp<std::int32_t>(sum, std::numeric_limits<std::int16_t>::min(),
                                                  std::numeric_limits<std::int16_t>::max()));
                   });
    pending_.erase(pending_.begin(), end);
    start_ += count / 2;
  }
  taken_ = until;
  startAtFirst_ = false;
}

}  // namespace turnova
