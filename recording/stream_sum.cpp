/*
 * Mixes blocks into sparse 32-bit chunks and narrows them to 16 bits only when frames are taken.
 * Add and Remove share ForEachRun, which splits a block at chunk borders; Remove needs the same
 * samples and position as the Add it undoes, since no record is kept of what each block
 * contributed. `taken_` parts spent frames from those that can still change: Add trims against it,
 * Remove ignores a block that starts before it, and TakeUntil moves it forward.
 */
#include "recording/stream_sum.h"

#include <algorithm>
#include <limits>

namespace turnova {

template <typename Apply>
void StreamSum::ForEachRun(std::uint64_t first, std::uint64_t from, std::uint64_t frames, bool make,
                           Apply apply) {
  for (std::uint64_t i = from; i < frames;) {
    const std::uint64_t frame = first + i;
    const std::uint64_t offset = frame % kChunkFrames;
    // With `first` 4090 and 10 frames, the first run is 6 frames ending chunk 0, the second 4
    // frames opening chunk 1, read from sample 12 of the block.
    const std::uint64_t run = std::min(kChunkFrames - offset, frames - i);
    auto chunk = chunks_.find(frame / kChunkFrames);
    if (chunk == chunks_.end() && make) {
      chunk =
          chunks_.emplace(frame / kChunkFrames, std::vector<std::int32_t>(kChunkFrames * 2)).first;
    }
    if (chunk != chunks_.end()) apply(chunk->second.data() + offset * 2, i * 2, run * 2);
    i += run;
  }
}

std::uint64_t StreamSum::Add(std::uint64_t first, const std::int16_t* stereo,
                             std::uint64_t frames) {
  if (startAtFirst_ && chunks_.empty()) taken_ = first;
  // With `taken_` at 100, 30 frames from 90 lose their first 10.
  const std::uint64_t late = first < taken_ ? std::min(taken_ - first, frames) : 0;
  if (late == frames) return late;
  ForEachRun(first, late, frames, true,
             [stereo](std::int32_t* into, std::uint64_t at, std::uint64_t samples) {
               for (std::uint64_t i = 0; i < samples; ++i) into[i] += stereo[at + i];
             });
  return late;
}

void StreamSum::Remove(std::uint64_t first, const std::int16_t* stereo, std::uint64_t frames) {
  if (first < taken_) return;
  ForEachRun(first, 0, frames, false,
             [stereo](std::int32_t* from, std::uint64_t at, std::uint64_t samples) {
               for (std::uint64_t i = 0; i < samples; ++i) from[i] -= stereo[at + i];
             });
  if (!startAtFirst_) return;
  // Nothing was taken yet: the sum still starts with its first sound.
  while (!chunks_.empty()) {
    const auto& [index, sums] = *chunks_.begin();
    const std::uint64_t base = index * kChunkFrames;
    const auto from =
        sums.begin() + static_cast<std::ptrdiff_t>((std::max(base, taken_) - base) * 2);
    const auto sound = std::find_if(from, sums.end(), [](std::int32_t sum) { return sum != 0; });
    if (sound != sums.end()) {
      taken_ = base + static_cast<std::uint64_t>(sound - sums.begin()) / 2;
      return;
    }
    // If every chunk goes, `taken_` stays put and the next Add sets it afresh.
    chunks_.erase(chunks_.begin());
  }
}

void StreamSum::TakeUntil(std::uint64_t until, std::vector<std::int16_t>& out) {
  out.clear();
  if (until <= taken_) return;
  out.assign(static_cast<std::size_t>(until - taken_) * 2, 0);
  auto chunk = chunks_.lower_bound(taken_ / kChunkFrames);
  while (chunk != chunks_.end() && chunk->first * kChunkFrames < until) {
    const std::uint64_t base = chunk->first * kChunkFrames;
    const std::uint64_t from = std::max(base, taken_);
    const std::uint64_t to = std::min(base + kChunkFrames, until);
    std::transform(chunk->second.begin() + static_cast<std::ptrdiff_t>((from - base) * 2),
                   chunk->second.begin() + static_cast<std::ptrdiff_t>((to - base) * 2),
                   out.begin() + static_cast<std::ptrdiff_t>((from - taken_) * 2),
                   [](std::int32_t sum) {
                     // Clamping waits until here so that Remove stays exact: 30000 + 10000 is kept
                     // as 40000 and goes out as 32767, yet taking back the 10000 still leaves
                     // 30000.
                     return static_cast<std::int16_t>(
                         std::clamp<std::int32_t>(sum, std::numeric_limits<std::int16_t>::min(),
                                                  std::numeric_limits<std::int16_t>::max()));
                   });
    // A chunk that reaches past `until` holds frames for the next take, so it must not be erased.
    if (to < base + kChunkFrames) break;
    chunk = chunks_.erase(chunk);
  }
  taken_ = until;
  // From now on an empty sum no longer lets Add set `taken_`, which could move it back over frames
  // already given out.
  startAtFirst_ = false;
}

}  // namespace turnova
