#pragma once

#include <memory>

#include "analysis/beat_grid.h"
#include "analysis/onset_function.h"
#include "analysis/stream_analyser.h"

namespace turnova {

// The tempo and beat grid of a track: its BPM to two decimals within `range`, its first
// downbeat, and whether its tempo changes.
class TempoAnalyser : public StreamAnalyser {
 public:
  explicit TempoAnalyser(TempoRange range = {}) : range_(range) {}

  void Start(double rate, int channels) override;
  void Feed(const float* interleaved, const float* mono, std::size_t frames) override;
  void Finish(TrackAnalysis& result) override;

 private:
  TempoRange range_;
  std::unique_ptr<OnsetFunction> onsets_;
};

}  // namespace turnova
