#pragma once

#include <cstdint>
#include <optional>

#include "analysis/track_analysis.h"

namespace turnova {

// A track's beats in frames of its file: beat n lies at first + n * period, and every fourth
// beat from the first is a downbeat, the start of a bar.
struct TrackBeats {
  static constexpr int kBeatsPerBar = 4;

  double first = 0;
  double period = 0;

  // The grid of an analysed track at the file's `rate`; none without a tempo.
  static std::optional<TrackBeats> Of(const TrackAnalysis& analysis, double rate);

  double bar() const { return period * kBeatsPerBar; }
  // The first beat (downbeat) at or after `frame`.
  double NextBeat(double frame) const;
  double NextDownbeat(double frame) const;
  // The last downbeat at or before `frame`.
  double LastDownbeat(double frame) const;
};

// The deck's tempo as heard: the file's tempo times the speed it plays at (frequency / rate).
double HeardBpm(double fileBpm, double frequency, double rate);

// The multiple of `target` (itself, double or half) nearest to `bpm`, so that an 87 BPM track
// follows 174 at 87 and keeps every second beat of it.
double MatchingTempo(double bpm, double target);

// Whether `bpm` lies within `tolerance` (0.08: ±8%) of `target`, its double or its half.
bool TemposMatch(double bpm, double target, double tolerance);

// The frequency (Hz) that plays a track of `fileBpm` at file rate `rate` at the tempo matching
// `target` (see MatchingTempo), within `lowest` .. `highest`.
std::uint32_t SyncFrequency(double fileBpm, double rate, double target, std::uint32_t lowest,
                            std::uint32_t highest);

// How a deck plays a grid now: where its play cursor is (a frame of its file) and how fast
// (its frequency, file frames per second of output).
struct PlayingGrid {
  TrackBeats grid;
  double frame = 0;
  double frequency = 0;

  // Seconds from now until the beat at or after the cursor.
  double SecondsToBeat() const;
  double BeatSeconds() const { return grid.period / frequency; }
};

// Seconds by which `deck`'s beats come after the nearest of `leader`'s (negative: before),
// counted on the shorter of the two beats, so tracks at half or double tempo line up on every
// beat they share.
double BeatLag(const PlayingGrid& deck, const PlayingGrid& leader);

// Seconds from now to start a stopped deck so that its next beat from its cursor falls on the
// first of `leader`'s beats it can still reach: the smallest start delay of 0 or more.
double StartDelayOnBeat(const PlayingGrid& deck, const PlayingGrid& leader);

// A short change of speed that takes away a lag of `lagSeconds` (see BeatLag) from a deck
// playing at `frequency`: the frequency to play at and for how many output frames at
// `outputRate`. The change is at most `maxChange` (0.03: 3%) of the frequency and lasts at
// least `shortestSeconds`.
struct TempoNudge {
  std::uint32_t frequency = 0;
  std::uint64_t frames = 0;
};
std::optional<TempoNudge> NudgeAway(double lagSeconds, std::uint32_t frequency, double outputRate,
                                    double maxChange, double shortestSeconds);

}  // namespace turnova
