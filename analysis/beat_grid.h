#pragma once

#include <vector>

#include "analysis/onset_function.h"

namespace turnova {

// The tempos a track may be given: a tempo found outside is doubled or halved into it.
struct TempoRange {
  double MinBpm = 70;
  double MaxBpm = 180;
};

struct BeatGrid {
  // 0 when no beat was found.
  double Bpm = 0;
  // The first downbeat where the music is heard, in seconds from the stream's start. A beat lies
  // where its sound begins, however fast the sound rises: where its first change is heard above
  // what sounded before, not where it is loudest.
  double FirstDownbeatSeconds = 0;
  bool Variable = false;
};

// The beats the Queen Mary tempo tracker follows through the onset function, in steps.
std::vector<double> TrackedBeats(const std::vector<double>& onsets, const OnsetFunction& function);

// A constant-tempo grid for the stream: a line fitted by least squares to the tracked beats,
// its period and phase then fitted to the onsets themselves, its tempo moved into `range` by
// what starts on the half-beats, the bar's first beat where the bands change most, and the whole
// grid moved onto where its beats' sounds begin in the envelope.
BeatGrid FindBeatGrid(const OnsetFunction& function, TempoRange range);

}  // namespace turnova
