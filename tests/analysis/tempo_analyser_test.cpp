/*
 * Tests the tempo analyser on input at the edges of what it may meet: silence, cut-off songs,
 * broken samples, unusual rates and channel counts, changing tempos and limited tempo ranges. The
 * songs are rendered from descriptions, so the true tempo and first downbeat are known. Most tests
 * let AnalyseFile run the analyser, while those that must alter or cut the stream call Start, Feed
 * and Finish themselves, in that order.
 */
#include "analysis/tempo_analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/decoded_file.h"
#include "tests/support/song_corpus.h"

namespace turnova {
namespace {

// The distance of a found first beat from the nearest true beat, in ms.
double PhaseErrorMs(const SongDescription& song, const TrackAnalysis& found) {
  double beatMs = 60000 / SongBpm(song);
  double offset = found.FirstBeatMs - SongFirstDownbeatMs(song);
  // Being whole beats away costs nothing: at 120 BPM an offset of 1010 ms is two beats and 10 ms,
  // so the error is 10.
  return std::fabs(offset - std::round(offset / beatMs) * beatMs);
}

// The second section takes what the first two bars leave, so `bars` has to be more than 2 for it
// to have any length.
SongDescription ShortSong(double bpm, int bars = 10) {
  SongDescription song;
  song.Bpm = bpm;
  song.Key = {2, false};
  song.Sections = {{2, false}, {bars - 2, true}};
  song.LeadSilenceMs = 500;
  return song;
}

// Feeds zeros in blocks of 4096 frames, the last one cut to what remains. With 0 frames the loop
// never runs, so Finish directly follows Start.
TrackAnalysis AnalyseSilence(double rate, int channels, std::size_t frames) {
  TempoAnalyser analyser;
  analyser.Start(rate, channels);
  std::vector<float> interleaved(4096 * channels, 0), mono(4096, 0);
  for (std::size_t fed = 0; fed < frames; fed += 4096)
    analyser.Feed(interleaved.data(), mono.data(), std::min<std::size_t>(4096, frames - fed));
  TrackAnalysis result;
  // Filled with wrong values first, so that the tests show Finish clearing the fields and not
  // merely leaving defaults alone.
  result.Bpm = 99;
  result.FirstBeatMs = 99;
  result.VariableTempo = true;
  analyser.Finish(result);
  return result;
}

TEST(TempoAnalyser, SilenceHasNoTempo) {
  TrackAnalysis result = AnalyseSilence(44100, 2, 44100 * 60);
  EXPECT_EQ(result.Bpm, 0);
  EXPECT_EQ(result.FirstBeatMs, 0);
  EXPECT_FALSE(result.VariableTempo);
}

// Too little music to hear a tempo in: nothing at all, one frame, the first seconds of a song.
TEST(TempoAnalyser, InputTooShortHasNoTempo) {
  EXPECT_EQ(AnalyseSilence(44100, 2, 0).Bpm, 0);
  EXPECT_EQ(AnalyseSilence(44100, 2, 1).Bpm, 0);
  SongDescription song = ShortSong(128);
  // Without the lead silence the short cuts hold music, so they test the length and not silence
  // again.
  song.LeadSilenceMs = 0;
  std::filesystem::path path = RenderSong(song, SongCorpusFolder());
  for (double seconds : {0.3, 2.0}) {
    SCOPED_TRACE(seconds);
    TempoAnalyser analyser;
    double rate = 0;
    std::size_t fed = 0;
    DecodeFile(path.string(),
               {[&](double r, int channels) {
                  // Kept for the frames callback, which turns seconds into a number of frames.
                  rate = r;
                  analyser.Start(r, channels);
                },
                [&](const float* interleaved, const float* mono, std::size_t frames) {
                  auto wanted = static_cast<std::size_t>(seconds * rate);
                  // What is still wanted, at most this block. At 44100 Hz 2 seconds are 88200
                  // frames; once they are fed this gives 0 and the rest of the file is decoded but
                  // dropped. The inner min keeps the unsigned subtraction from wrapping round.
                  std::size_t now = std::min(frames, wanted - std::min(wanted, fed));
                  if (now > 0) analyser.Feed(interleaved, mono, now);
                  fed += now;
                }});
    TrackAnalysis result;
    analyser.Finish(result);
    EXPECT_EQ(result.Bpm, 0);
  }
}

// Samples a decoder should never give between stretches of a real song: not numbers and
// infinities often, and once a block far beyond full scale. They count as silence and as full
// scale, and the song's tempo is still found.
TEST(TempoAnalyser, SamplesOutOfRangeLeaveTheTempo) {
  SongDescription song = ShortSong(128);
  TempoAnalyser analyser;
  std::size_t block = 0;
  DecodeFile(RenderSong(song, SongCorpusFolder()).string(),
             {[&](double rate, int channels) { analyser.Start(rate, channels); },
              [&](const float* interleaved, const float* mono, std::size_t frames) {
                // Only the mono signal is spoilt; the interleaved one is passed on as decoded.
                std::vector<float> spoilt(mono, mono + frames);
                ++block;
                for (std::size_t i = 0; i < frames; i += 3) {
                  // In every seventh block each third sample is replaced, by turns with negative
                  // infinity at even indices and NaN at odd ones: 0, 3, 6 and so on.
                  if (block % 7 == 0)
                    spoilt[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN()
                                      : -std::numeric_limits<float>::infinity();
                  // Close to the largest float, so squaring it or adding a few such samples in
                  // float would overflow. Block 40 is not a multiple of 7, so the two kinds of
                  // damage stay apart.
                  if (block == 40) spoilt[i] = 3e38f;
                }
                analyser.Feed(interleaved, spoilt.data(), frames);
              }});
  TrackAnalysis result;
  analyser.Finish(result);
  EXPECT_NEAR(result.Bpm, SongBpm(song), 0.05);
  // One NaN carried through a running sum would show up here.
  EXPECT_TRUE(std::isfinite(result.FirstBeatMs));
}

// The stream properties that one run of UnusualStreams gives its song.
struct UnusualStream {
  int Rate;
  int Channels;
  SongFormat Format;
};

class UnusualStreams : public ::testing::TestWithParam<UnusualStream> {};

// Times must come out in ms whatever the rate, so the grid is held to the same 15 ms at 8000 Hz
// mono as at 192000 Hz with 8 channels.
TEST_P(UnusualStreams, FindTheirGrid) {
  SongDescription song = ShortSong(137.3);
  song.Rate = GetParam().Rate;
  song.Channels = GetParam().Channels;
  song.Format = GetParam().Format;
  TempoAnalyser analyser;
  TrackAnalysis found = AnalyseFile(RenderSong(song, SongCorpusFolder()).string(), analyser);
  EXPECT_NEAR(found.Bpm, SongBpm(song), 0.05);
  EXPECT_LE(PhaseErrorMs(song, found), 15);
  EXPECT_FALSE(found.VariableTempo);
}

INSTANTIATE_TEST_SUITE_P(TempoAnalyser, UnusualStreams,
                         ::testing::Values(UnusualStream{8000, 1, SongFormat::Wav},
                                           UnusualStream{192000, 8, SongFormat::Flac}),
                         [](const ::testing::TestParamInfo<UnusualStream>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // parts are joined without spaces, as in 8000Hz1ch.
                           return std::to_string(info.param.Rate) + "Hz" +
                                  std::to_string(info.param.Channels) + "ch";
                         });

TEST(TempoAnalyser, MarksAChangingTempoVariable) {
  SongDescription song = ShortSong(120);
  // Replaces the two sections of ShortSong with three of equal length, at 120, 126 and 114: steps
  // of 5% up and then below the start.
  song.Sections = {{6, true}, {6, true, 126}, {6, true, 114}};
  TempoAnalyser analyser;
  EXPECT_TRUE(AnalyseFile(RenderSong(song, SongCorpusFolder()).string(), analyser).VariableTempo);
}

// A tempo is doubled or halved into the range asked for.
TEST(TempoAnalyser, ChoosesTheTempoWithinItsRange) {
  struct Case {
    double Bpm;
    DrumPattern Drums;
    TempoRange Range;
    double Expected;
  };
  // The default range takes in both 72 and 174, so those stay as they are. The narrower ranges
  // leave the true tempo out: 174 is halved to 87 for 60 to 120, and 72 is doubled to 144 for 100
  // to 200.
  for (const Case& c :
       {Case{174, DrumPattern::HalfTime, {}, 174}, Case{174, DrumPattern::HalfTime, {60, 120}, 87},
        Case{72, DrumPattern::Backbeat, {}, 72},
        Case{72, DrumPattern::Backbeat, {100, 200}, 144}}) {
    SCOPED_TRACE(c.Expected);
    SongDescription song = ShortSong(c.Bpm, 16);
    song.Drums = c.Drums;
    TempoAnalyser analyser(c.Range);
    TrackAnalysis found = AnalyseFile(RenderSong(song, SongCorpusFolder()).string(), analyser);
    // SongBpm may differ a little from the tempo asked for, so the expected value is scaled by the
    // same ratio before the tight 0.05 comparison.
    EXPECT_NEAR(found.Bpm, c.Expected * SongBpm(song) / c.Bpm, 0.05);
  }
}

}  // namespace
}  // namespace turnova
