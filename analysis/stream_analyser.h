#pragma once

#include <cstddef>

#include "analysis/track_analysis.h"

namespace turnova {

// One part of a track's analysis (tempo and grid, key, loudness, span). The track is decoded
// once and every part is fed the same frames in order; none may keep the whole track.
class StreamAnalyser {
 public:
  virtual ~StreamAnalyser() = default;
  // Called once before the first frames: the file's own rate and channel count.
  virtual void Start(double rate, int channels) = 0;
  // `frames` frames of interleaved float samples (-1..1), `channels` per frame; `mono` holds the
  // same frames folded to one channel.
  virtual void Feed(const float* interleaved, const float* mono, std::size_t frames) = 0;
  // After the last frames: writes this part's results into `result`.
  virtual void Finish(TrackAnalysis& result) = 0;
};

}  // namespace turnova
