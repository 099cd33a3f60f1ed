#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace turnova {

// What a sound server makes of several streams on one device: their sum in time, 16-bit stereo,
// saturated as the server saturates it. Streams are added where they play; the sum is taken
// from the front as it becomes complete, so hours of it need no more memory than a step, and
// hours of silence between two sounds none.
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
  // Sums of the frames from `start_` on, left and right; the frames from `taken_` to `start_`
  // are silence.
  std::uint64_t start_ = 0;
  std::deque<std::int32_t> pending_;
};

}  // namespace turnova
