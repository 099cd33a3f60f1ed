#pragma once

#include <optional>
#include <string>

#include "analysis/musical_key.h"

namespace turnova {

// Raised whenever the analysis could give another result for the same file: results stored
// under an older version are analysed again.
constexpr int kAnalyserVersion = 2;

// What is known of one track's music: its tempo and beat grid, key, loudness and audible span.
struct TrackAnalysis {
  // Tempo in beats per minute at the file's own rate; 0 when none was found (silence).
  double Bpm = 0;
  // The first downbeat, in milliseconds from the file's start. The grid's beats lie at
  // FirstBeatMs + n * 60000 / Bpm.
  double FirstBeatMs = 0;
  // The tempo really changes along the track, so the grid is only a guide.
  bool VariableTempo = false;
  // The key; none for silence or noise.
  std::optional<MusicalKey> Key;
  // EBU R128 integrated loudness (LUFS) and true peak (dBTP); none for silence.
  std::optional<double> Lufs;
  std::optional<double> PeakDbtp;
  // The first and the last moment where the music is heard, in milliseconds from the start.
  double StartMs = 0;
  double EndMs = 0;
  // The analyser version that produced these results.
  int AnalyserVersion = kAnalyserVersion;
  // The tempo and key come from the file's BPM and key tags, not from an analysis.
  bool FromTags = false;
  // Why the track could not be analysed (shown as "não analisada: " and this); empty otherwise.
  std::string Failure;
};

// Where the console finds what is known of a track by its path (the file system's bytes).
class TrackAnalysisSource {
 public:
  virtual ~TrackAnalysisSource() = default;
  virtual std::optional<TrackAnalysis> Lookup(const std::string& path) const = 0;
};

}  // namespace turnova
