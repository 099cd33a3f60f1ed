#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace turnova {

// What a sound server makes of several streams on one device: their sum in time, 16-bit stereo,
// saturated as the server saturates it. Streams are added where they play; the sum is taken
// from the front as it becomes complete, so hours of it need no more memory than a step, and
// silence (an hour of it between two sounds) none.
class StreamSum {
 public:
  // Adds `frames` frames of 16-bit stereo that play from frame `first`. Frames before what was
  // already taken come too late to be heard in it: they are left out and their count returned.
  std::uint64_t Add(std::uint64_t first, const std::int16_t* stereo, std::uint64_t frames);
  // Takes back frames added at `first` that were not taken yet (all of them), as a stream
  // found to play elsewhere is moved.
  void Remove(std::uint64_t first, const std::int16_t* stereo, std::uint64_t frames);
  // Takes the sum up to frame `until` (silence where nothing played) into `out`, replacing it.
  void TakeUntil(std::uint64_t until, std::vector<std::int16_t>& out);
  // The frame the next take starts at; the first take starts at the first frame added when
  // `StartAtFirst` was asked, else at 0.
  std::uint64_t Taken() const { return taken_; }
  // The first sound added becomes the sum's start (a recording starts with the sound); until
  // the first take, sound taken back from the front moves the start on to what remains.
  void StartAtFirst() { startAtFirst_ = true; }

 private:
  std::uint64_t taken_ = 0;
  bool startAtFirst_ = false;
  // The sum is kept in chunks of frames, only where sound was added.
  static constexpr std::uint64_t kChunkFrames = 4096;
  // Runs `apply(sums, sample, samples)` over the chunks that frames `from` to `frames` of a
  // block at `first` fall in, making the chunks that are not there when `make` is true.
  template <typename Apply>
  void ForEachRun(std::uint64_t first, std::uint64_t from, std::uint64_t frames, bool make,
                  Apply apply);

  // Sums of left and right, by chunk number; frames before `taken_` in them are spent.
  std::map<std::uint64_t, std::vector<std::int32_t>> chunks_;
};

}  // namespace turnova
