#pragma once

#include <ebur128.h>

#include <memory>

#include "analysis/stream_analyser.h"

namespace turnova {

// EBU R128 integrated loudness, through libebur128. The gating keeps a histogram
// of block loudness, so its memory stays the same however long the track.
class LoudnessAnalyser : public StreamAnalyser {
 public:
  LoudnessAnalyser();
  ~LoudnessAnalyser() override;
  void Start(double rate, int channels) override;
  void Feed(const float* interleaved, const float* mono, std::size_t frames) override;
  void Finish(TrackAnalysis& result) override;

 private:
  struct Free {
    void operator()(ebur128_state* state) const;
  };
  std::unique_ptr<ebur128_state, Free> state_;
};

}  // namespace turnova
