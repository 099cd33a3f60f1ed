// The analysis held to its targets on songs of known key, loudness and silences, rendered from
// generated MIDI (see tests/support/song_corpus.h): all 24 keys, WAV, MP3 and FLAC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/key_analyser.h"
#include "analysis/track_analyser.h"
#include "engine/audioio.h"
#include "tests/analysis/qm_key_peer.h"
#include "tests/support/decoded_file.h"
#include "tests/support/song_corpus.h"

namespace turnova {
namespace {

// Twice each of the 24 keys; once each under the sanitizers, which take far longer.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSongs = 24;
#else
constexpr int kSongs = 48;
#endif

// The MIREX key score of an answer: 1 for the key, 0.5 a fifth away in the same mode, 0.3 the
// relative key, 0.2 the parallel key, 0 otherwise.
double MirexScore(MusicalKey truth, std::optional<MusicalKey> found) {
  if (!found) return 0;
  if (*found == truth) return 1;
  const int up = (found->Tonic - truth.Tonic + 12) % 12;
  if (found->Minor == truth.Minor && (up == 7 || up == 5)) return 0.5;
  if (found->Minor != truth.Minor && up == (truth.Minor ? 3 : 9)) return 0.3;
  if (found->Minor != truth.Minor && up == 0) return 0.2;
  return 0;
}

struct KeyScore {
  int exact = 0;
  double mirex = 0;
  void Add(MusicalKey truth, std::optional<MusicalKey> found) {
    exact += found && *found == truth ? 1 : 0;
    mirex += MirexScore(truth, found);
  }
};

class AnalysisCorpus : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeDecoders();
    songs_ = GeneratedCorpus(kSongs);
    paths_ = RenderSongs(songs_, SongCorpusFolder(), 4);
    for (const auto& path : paths_) analyses_.push_back(AnalyseFile(path.string()));
  }
  static void TearDownTestSuite() { ReleaseDecoders(); }

  static std::vector<SongDescription> songs_;
  static std::vector<std::filesystem::path> paths_;
  static std::vector<TrackAnalysis> analyses_;
};
std::vector<SongDescription> AnalysisCorpus::songs_;
std::vector<std::filesystem::path> AnalysisCorpus::paths_;
std::vector<TrackAnalysis> AnalysisCorpus::analyses_;

TEST_F(AnalysisCorpus, TheKeyIsExactOnFourSongsInFiveAndScoresWellByMirex) {
  KeyScore own, peer;
  for (std::size_t i = 0; i < songs_.size(); ++i) {
    const TrackAnalysis& analysis = analyses_[i];
    ASSERT_EQ(analysis.Failure, "") << paths_[i];
    own.Add(songs_[i].Key, analysis.Key);
    test::QmKeyPeer qm;
    peer.Add(songs_[i].Key, AnalyseFile(paths_[i].string(), qm).Key);
    if (!(analysis.Key && *analysis.Key == songs_[i].Key)) {
      std::printf("  %s: found %s\n", SongName(songs_[i]).c_str(),
                  analysis.Key ? KeyName(*analysis.Key).c_str() : "none");
    }
  }
  const double n = static_cast<double>(songs_.size());
  std::printf(
      "key over %d songs: exact %.1f%%, MIREX %.3f (Queen Mary GetKeyMode: exact %.1f%%, "
      "MIREX %.3f)\n",
      kSongs, 100.0 * own.exact / n, own.mirex / n, 100.0 * peer.exact / n, peer.mirex / n);
  EXPECT_GE(own.exact / n, 0.80);
  EXPECT_GE(own.mirex / n, 0.85);
}

// What ffmpeg's ebur128 filter measures of a file: integrated loudness and true peak, as its
// summary prints them (to a tenth).
struct FfmpegLoudness {
  double lufs = NAN;
  double peakDbtp = NAN;
};

FfmpegLoudness MeasureWithFfmpeg(const std::filesystem::path& path) {
  const std::string command = "ffmpeg -nostdin -hide_banner -nostats -i '" + path.string() +
                              "' -filter_complex ebur128=peak=true -f null - 2>&1";
  FfmpegLoudness measured;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return measured;
  std::string out;
  char chunk[4096];
  while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
  pclose(pipe);
  // The summary comes last: "Integrated loudness:" with "I: X LUFS", then "True peak:" with
  // "Peak: X dBFS".
  const std::size_t summary = out.rfind("Summary:");
  if (summary == std::string::npos) return measured;
  const std::size_t integrated = out.find("I:", summary);
  const std::size_t peak = out.find("Peak:", summary);
  if (integrated != std::string::npos) measured.lufs = std::atof(out.c_str() + integrated + 2);
  if (peak != std::string::npos) measured.peakDbtp = std::atof(out.c_str() + peak + 5);
  return measured;
}

TEST_F(AnalysisCorpus, LoudnessAndTruePeakAgreeWithFfmpeg) {
  double worstLufs = 0, worstPeak = 0;
  // Every fourth song: each format and each kind of song comes up.
  for (std::size_t i = 0; i < songs_.size(); i += 4) {
    SCOPED_TRACE(paths_[i].string());
    const FfmpegLoudness ffmpeg = MeasureWithFfmpeg(paths_[i]);
    ASSERT_TRUE(std::isfinite(ffmpeg.lufs) && std::isfinite(ffmpeg.peakDbtp));
    ASSERT_TRUE(analyses_[i].Lufs && analyses_[i].PeakDbtp);
    // ffmpeg prints a tenth: its own figure lies within 0.05 of what it prints.
    EXPECT_NEAR(*analyses_[i].Lufs, ffmpeg.lufs, 0.3);
    EXPECT_NEAR(*analyses_[i].PeakDbtp, ffmpeg.peakDbtp, 0.3);
    worstLufs = std::max(worstLufs, std::fabs(*analyses_[i].Lufs - ffmpeg.lufs));
    worstPeak = std::max(worstPeak, std::fabs(*analyses_[i].PeakDbtp - ffmpeg.peakDbtp));
  }
  std::printf("against ffmpeg: loudness at most %.2f LU apart, true peak %.2f dB\n", worstLufs,
              worstPeak);
}

TEST_F(AnalysisCorpus, TheAudibleSpanStartsWithTheFirstNoteAndEndsInItsRelease) {
  double worstStart = 0;
  for (std::size_t i = 0; i < songs_.size(); ++i) {
    SCOPED_TRACE(SongName(songs_[i]));
    worstStart =
        std::max(worstStart, std::fabs(analyses_[i].StartMs - SongFirstDownbeatMs(songs_[i])));
    EXPECT_NEAR(analyses_[i].StartMs, SongFirstDownbeatMs(songs_[i]), 50);
    EXPECT_GE(analyses_[i].EndMs, SongLastNoteEndMs(songs_[i]) - 50);
    EXPECT_LE(analyses_[i].EndMs, SongTailSilenceStartMs(songs_[i]));
  }
  std::printf("audible start at most %.1f ms from the first note\n", worstStart);
}

}  // namespace
}  // namespace turnova
