#include "recording/stream_sum.h"

#include <algorithm>
#include <limits>

namespace turnova {

std::uint64_t StreamSum::Add(std::uint64_t first, const std::int16_t* stereo,
                             std::uint64_t frames) {
  if (startAtFirst_ && pending_.empty()) taken_ = first;
  const std::uint64_t late = first < taken_ ? std::min(taken_ - first, frames) : 0;
  if (late == frames) return late;
  const std::uint64_t offset = first + late - taken_;
  const std::size_t needed = static_cast<std::size_t>(offset + frames - late) * 2;
  if (pending_.size() < needed) pending_.resize(needed, 0);
  std::int32_t* into = pending_.data() + offset * 2;
  for (std::uint64_t i = late * 2; i < frames * 2; ++i) *into++ += stereo[i];
  return late;
}

void StreamSum::Remove(std::uint64_t first, const std::int16_t* stereo, std::uint64_t frames) {
  if (first < taken_ || (first - taken_ + frames) * 2 > pending_.size()) return;
  std::int32_t* from = pending_.data() + (first - taken_) * 2;
  for (std::uint64_t i = 0; i < frames * 2; ++i) *from++ -= stereo[i];
  if (!startAtFirst_) return;
  // Nothing was taken yet: the sum still starts with its first sound.
  const auto sound =
      std::find_if(pending_.begin(), pending_.end(), [](std::int32_t sum) { return sum != 0; });
  const auto silent = (sound - pending_.begin()) / 2 * 2;
  pending_.erase(pending_.begin(), pending_.begin() + silent);
  taken_ += static_cast<std::uint64_t>(silent / 2);
}

void StreamSum::TakeUntil(std::uint64_t until, std::vector<std::int16_t>& out) {
  out.clear();
  if (until <= taken_) return;
  const auto samples = static_cast<std::size_t>(until - taken_) * 2;
  if (pending_.size() < samples) pending_.resize(samples, 0);
  out.resize(samples);
  std::transform(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(samples),
                 out.begin(), [](std::int32_t sum) {
                   return static_cast<std::int16_t>(
                       std::clamp<std::int32_t>(sum, std::numeric_limits<std::int16_t>::min(),
                                                std::numeric_limits<std::int16_t>::max()));
                 });
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(samples));
  taken_ = until;
  startAtFirst_ = false;
}

}  // namespace turnova
