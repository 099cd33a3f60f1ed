#pragma once

#include <cstdint>

#include "analysis/stream_analyser.h"

namespace turnova {

// The first and the last moment the music is heard: the first and the last 5 ms window whose
// mono level reaches kAudibleDbfs, placed at the first (or last) sample within it that reaches
// that level.
//
// -60 dBFS is far below any passage of music a DJ would play (quiet intros sit around -40
// dBFS), yet well above what is left in silence once it is encoded: 16-bit dither is near -96
// dBFS and an MP3's pre-echo before a start stays below -70 dBFS. A window's level rather than
// a single sample keeps one stray click from being taken for the start.
class AudibleSpanAnalyser : public StreamAnalyser {
 public:
  static constexpr double kAudibleDbfs = -60.0;

  void Start(double rate, int channels) override;
  void Feed(const float* interleaved, const float* mono, std::size_t frames) override;
  void Finish(TrackAnalysis& result) override;

 private:
  void EndWindow();

  double rate_ = 0;
  std::int64_t windowFrames_ = 0;
  // The frame the current window starts at, and how far it is filled.
  std::int64_t windowStart_ = 0;
  std::int64_t windowFilled_ = 0;
  double windowEnergy_ = 0;
  // The window's first and last frame at or above the level, -1 while none.
  std::int64_t windowFirstLoud_ = -1;
  std::int64_t windowLastLoud_ = -1;
  std::int64_t first_ = -1;
  std::int64_t last_ = -1;
};

}  // namespace turnova
