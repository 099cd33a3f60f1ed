#pragma once

// An order of tracks in which each one mixes well into the next: keys next to each other on the
// DJ's wheel and tempos close together.
//
// The cost of playing track b right after track a is
//
//   key cost   0  the same key;
//              1  a compatible step: the same wheel number with the other letter (the relative
//                 key), or one number round the wheel (12 and 1 are neighbours) with the same
//                 letter;
//              2 + d + l  a clash, d being the distance round the wheel (1 to 6) and l 1 when
//                 the letter changes: 4 at the least, more the further apart;
//              2  when either key is not known;
//   plus
//   tempo cost p / 4, p being how far apart the tempos are in percent (100 * |ln(b / a)|), with
//              half and double tempo taken as the same tempo (87 BPM beside 174 is 0): 4%
//              costs as much as a compatible key step; 2 (8%) when either tempo is not known.
//
// The cost of an order is the sum of the costs of its steps, the first step being from the track
// it follows (when there is one). The order minimises it: exactly (Held-Karp over the subsets)
// up to kExactOrderLimit tracks; beyond, from the greedy order (each next track the cheapest
// from the last) improved by 2-opt and or-opt moves until none helps or kImprovementBudget moves
// have been weighed: a list of 1000 tracks takes about a tenth of a second, a full deck list
// about a second.
//
// Tracks of which neither key nor tempo is known have no sensible neighbours: they go after all
// the others, in the order they came in. A track followed that is not known at all is as if
// there were none.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/musical_key.h"
#include "analysis/track_analysis.h"

namespace turnova {

// What the order knows of one track.
struct HarmonicTrack {
  std::optional<MusicalKey> Key;
  // Beats per minute; 0 when not known.
  double Bpm = 0;

  // Whether its key (one of the 24) or its tempo is known.
  bool Known() const;
};

HarmonicTrack HarmonicTrackOf(const std::optional<TrackAnalysis>& analysis);

// Lists up to this long are ordered exactly.
constexpr std::size_t kExactOrderLimit = 13;
// How many moves the improvement of a longer list weighs at most.
constexpr std::size_t kImprovementBudget = 20'000'000;

// Whether `next` mixes into `last` without a clash: the same wheel number, or one step round the
// wheel with the same letter.
bool KeysCompatible(MusicalKey last, MusicalKey next);
// How far apart two tempos are, in percent, half and double tempo being the same. Tempos must be
// above 0.
double TempoDistancePercent(double bpm, double other);
// The cost of playing `next` right after `last`, as above.
double TransitionCost(const HarmonicTrack& last, const HarmonicTrack& next);

// The cost of playing `tracks` in `order` (indices into `tracks`) after `after`.
double HarmonicOrderCost(const std::optional<HarmonicTrack>& after,
                         const std::vector<HarmonicTrack>& tracks,
                         const std::vector<std::size_t>& order);

// The order of `tracks` (indices into it, each once) to play after `after`, as above.
std::vector<std::size_t> HarmonicOrder(const std::optional<HarmonicTrack>& after,
                                       const std::vector<HarmonicTrack>& tracks);
// The greedy order the longer lists start from: from `after`, each next track the cheapest of
// those left. Unknown tracks go last as above.
std::vector<std::size_t> GreedyHarmonicOrder(const std::optional<HarmonicTrack>& after,
                                             const std::vector<HarmonicTrack>& tracks);

// The order of the tracks at `paths` after the track at `after`, by what `source` knows of them.
std::vector<std::size_t> HarmonicOrderOfPaths(const TrackAnalysisSource& source,
                                              const std::optional<std::string>& after,
                                              const std::vector<std::string>& paths);

}  // namespace turnova
