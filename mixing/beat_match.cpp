/*
 * Places a track's beats on a grid in file frames and works out the speeds and delays that line
 * two decks up. TrackBeats::Of builds the grid from the analysis, and PlayingGrid turns its frames
 * into seconds by dividing by the deck's frequency. BeatLag and StartDelayOnBeat compare two decks
 * in those seconds, and a lag from BeatLag can go on to NudgeAway. The divisions rely on periods,
 * tempos and frequencies above zero.
 */
#include "mixing/beat_match.h"

#include <algorithm>
#include <cmath>

namespace turnova {

std::optional<TrackBeats> TrackBeats::Of(const TrackAnalysis& analysis, double rate) {
  // Written as !(x > 0) so that NaN is turned away along with zero and negatives.
  if (!(analysis.Bpm > 0) || !std::isfinite(analysis.Bpm) || !(rate > 0)) return std::nullopt;
  TrackBeats grid;
  grid.period = 60.0 * rate / analysis.Bpm;
  grid.first = std::isfinite(analysis.FirstBeatMs) ? analysis.FirstBeatMs * rate / 1000 : 0;
  return grid;
}

double TrackBeats::NextBeat(double frame) const {
  // The 1e-9 of a beat absorbs rounding: a cursor already on a beat gets that beat, not the next
  // one.
  return first + std::ceil((frame - first) / period - 1e-9) * period;
}

double TrackBeats::NextDownbeat(double frame) const {
  return first + std::ceil((frame - first) / bar() - 1e-9) * bar();
}

double TrackBeats::LastDownbeat(double frame) const {
  return first + std::floor((frame - first) / bar() + 1e-9) * bar();
}

double HeardBpm(double fileBpm, double frequency, double rate) {
  return fileBpm * frequency / rate;
}

double MatchingTempo(double bpm, double target) {
  double best = target;
  for (const double multiple : {2.0, 0.5}) {
    // Logarithms compare ratios, so double and half are equally far. For 100 BPM and target 180,
    // 90 wins over 180 and 360.
    if (std::abs(std::log(target * multiple / bpm)) < std::abs(std::log(best / bpm))) {
      best = target * multiple;
    }
  }
  return best;
}

bool TemposMatch(double bpm, double target, double tolerance) {
  if (!(bpm > 0) || !(target > 0)) return false;
  return std::abs(MatchingTempo(bpm, target) / bpm - 1) <= tolerance;
}

std::uint32_t SyncFrequency(double fileBpm, double rate, double target, std::uint32_t lowest,
                            std::uint32_t highest) {
  const double frequency = rate * MatchingTempo(fileBpm, target) / fileBpm;
  return static_cast<std::uint32_t>(
      std::clamp(std::lround(frequency), static_cast<long>(lowest), static_cast<long>(highest)));
}

double PlayingGrid::SecondsToBeat() const { return (grid.NextBeat(frame) - frame) / frequency; }

double BeatLag(const PlayingGrid& deck, const PlayingGrid& leader) {
  const double step = std::min(deck.BeatSeconds(), leader.BeatSeconds());
  const double lag = deck.SecondsToBeat() - leader.SecondsToBeat();
  // Taking off whole steps leaves at most half a step either way: 0.4 s with a 0.5 s step becomes
  // -0.1 s.
  return lag - std::round(lag / step) * step;
}

double StartDelayOnBeat(const PlayingGrid& deck, const PlayingGrid& leader) {
  const double delay = leader.SecondsToBeat() - deck.SecondsToBeat();
  const double step = leader.BeatSeconds();
  // A beat already missed moves on by whole leader beats: -0.3 s with a 0.5 s beat becomes 0.2 s.
  return delay + std::max(0.0, std::ceil(-delay / step - 1e-9)) * step;
}

std::optional<TempoNudge> NudgeAway(double lagSeconds, std::uint32_t frequency, double outputRate,
                                    double maxChange, double shortestSeconds) {
  // The deck gains lagSeconds of its music by playing faster for a while (or loses it slower):
  // (nudged - frequency) * seconds = lagSeconds * frequency.
  const double gain = lagSeconds * frequency;
  if (!std::isfinite(gain) || frequency == 0) return std::nullopt;
  // A large lag stretches the time instead of exceeding maxChange: 0.06 s at 0.03 takes 2 s.
  const double seconds = std::max(shortestSeconds, std::abs(lagSeconds) / maxChange);
  const long change = std::lround(gain / seconds);
  if (change == 0) return std::nullopt;
  TempoNudge nudge;
  nudge.frequency = static_cast<std::uint32_t>(static_cast<long>(frequency) + change);
  // Worked out again from the rounded change, so whole hertz still add up to the full gain.
  nudge.frames = static_cast<std::uint64_t>(std::llround(gain / change * outputRate));
  return nudge;
}

}  // namespace turnova
