#pragma once

#include <QString>

#include "analysis/musical_key.h"
#include "analysis/track_analysis.h"

namespace turnova {

// How the console writes what is known of a track. A tempo or key that comes from the file's
// tag rather than from the analysis is marked with a "*" after it.

// A key by its name and its place on the DJ's wheel: "A minor (8A)".
QString KeyText(MusicalKey key);

// A deck's track as it plays now: its tempo at `heardBpm`, to two decimals, and its key on the
// wheel ("128,00 BPM · 8A"); either is left out when unknown, and empty when both are.
QString DeckTempoText(const TrackAnalysis& analysis, double heardBpm);

// A catalog row's hint line: the file's own tempo and its key ("BPM 128,0 · Tom A minor (8A)"),
// with a line telling what "*" means when a tag stands in; empty when neither is known.
QString AnalysisHintText(const TrackAnalysis& analysis);

}  // namespace turnova
