#pragma once

#include "analysis/track_analysis.h"

namespace turnova {

// The loudness every track is brought to by default, and the ceiling its true peak stays under.
constexpr double kDefaultTargetLufs = -14.0;
constexpr double kPeakCeilingDbtp = -1.0;

// The gain (dB) that brings a track to `targetLufs`, held so its true peak stays under the
// ceiling; 0 dB for a track whose loudness is not known.
double LevelGainDb(const TrackAnalysis* analysis, double targetLufs);

}  // namespace turnova
