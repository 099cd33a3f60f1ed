/*
 * Measures tempo and beat grid over a generated corpus whose true values are known. Each song is
 * rendered, analysed with a fresh analyser and compared with its description, and the hits are
 * counted. A line per song and a summary are printed, so that a failing share can be traced to its
 * songs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "analysis/tempo_analyser.h"
#include "tests/support/decoded_file.h"
#include "tests/support/song_corpus.h"

namespace turnova {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Fewer songs under the address sanitizer, which slows the analysis down.
constexpr int kCorpusSongs = 12;
#else
constexpr int kCorpusSongs = 30;
#endif

// How far a found grid is from a song's known one.
struct GridError {
  double BpmError;
  bool Octave;
  // The distance of the found first downbeat from the nearest true beat, and from the true
  // first downbeat, in ms.
  double PhaseMs;
  double DownbeatMs;
};

GridError Compare(const SongDescription& song, const TrackAnalysis& found) {
  double bpm = SongBpm(song), beatMs = 60000 / bpm;
  double ratio = found.Bpm / bpm;
  bool octave = false;
  // Counts not only doubled and halved tempos but also ratios of three, each within 2%. 87 found
  // for 174 has the ratio 0.5 and is such an error.
  for (double wrong : {2.0, 0.5, 1.5, 2.0 / 3, 3.0, 1.0 / 3})
    octave = octave || std::fabs(ratio / wrong - 1) < 0.02;
  double offset = found.FirstBeatMs - SongFirstDownbeatMs(song);
  // Takes off the nearest whole number of beats. At 120 BPM a beat is 500 ms, so an offset of 980
  // ms leaves a phase error of 20 ms but a downbeat error of 980 ms.
  double phase = offset - std::round(offset / beatMs) * beatMs;
  return {std::fabs(found.Bpm - bpm), octave, std::fabs(phase), std::fabs(offset)};
}

TEST(TempoAnalyser, FindsTempoAndGridOfGeneratedSongs) {
  std::vector<SongDescription> songs = GeneratedCorpus(kCorpusSongs);
  std::vector<std::filesystem::path> paths = RenderSongs(songs, SongCorpusFolder());
  int bpmRight = 0, octaves = 0, phaseRight = 0, downbeatRight = 0, variable = 0;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    TempoAnalyser analyser;
    TrackAnalysis found = AnalyseFile(paths[i].string(), analyser);
    GridError error = Compare(songs[i], found);
    bpmRight += error.BpmError <= 0.05;
    octaves += error.Octave;
    phaseRight += error.PhaseMs <= 15;
    downbeatRight += error.DownbeatMs <= 15;
    variable += found.VariableTempo;
    std::printf("%7.2f %8d %-8s| %7.2f %8.1f %6.1f %8.1f%s\n", SongBpm(songs[i]),
                songs[i].LeadSilenceMs, paths[i].extension().c_str(), found.Bpm, found.FirstBeatMs,
                error.PhaseMs, error.DownbeatMs, found.VariableTempo ? " variable" : "");
  }
  double n = static_cast<double>(songs.size());
  std::printf(
      "bpm within 0.05: %.0f%%  octave errors: %.0f%%  phase within 15 ms: %.0f%%  "
      "first downbeat within 15 ms: %.0f%%\n",
      100 * bpmRight / n, 100 * octaves / n, 100 * phaseRight / n, 100 * downbeatRight / n);
  // With 30 songs at least 27 must be right and at most 3 an octave off. The downbeat share is
  // only printed.
  EXPECT_GE(bpmRight / n, 0.9);
  EXPECT_LE(octaves / n, 0.1);
  EXPECT_GE(phaseRight / n, 0.9);
  EXPECT_EQ(variable, 0);
}

}  // namespace
}  // namespace turnova
