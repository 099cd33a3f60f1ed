/*
 * Gathers an onset function from the mono stream and derives the beat grid from it at the end;
 * Start must come first, as it creates that function.
 */
#include "analysis/tempo_analyser.h"

#include <cmath>

namespace turnova {

void TempoAnalyser::Start(double rate, int) { onsets_ = std::make_unique<OnsetFunction>(rate); }

void TempoAnalyser::Feed(const float*, const float* mono, std::size_t frames) {
  onsets_->Feed(mono, frames);
}

void TempoAnalyser::Finish(TrackAnalysis& result) {
  BeatGrid grid = FindBeatGrid(*onsets_, range_);
  result.Bpm = std::round(grid.Bpm * 100) / 100;
  // Without a tempo there is no grid to place.
  result.FirstBeatMs = grid.Bpm > 0 ? grid.FirstDownbeatSeconds * 1000 : 0;
  result.VariableTempo = grid.Variable;
}

}  // namespace turnova
