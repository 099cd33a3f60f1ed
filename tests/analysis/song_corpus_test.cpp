#include "tests/support/song_corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/support/midi_file_writer.h"

#include "tests/support/decoded_file.h"

namespace turnova {
namespace {

// What a rendered song's decoded frames show: where sound starts and how long it lasts.
struct Heard {
  double FirstSoundMs = -1;
  double LastSoundMs = -1;
  double LengthMs = 0;
  double Rate = 0;
};

Heard Listen(const std::filesystem::path& path) {
  Heard heard;
  std::size_t frame = 0;
  DecodeFile(path.string(), {[&](double rate, int) { heard.Rate = rate; },
                             [&](const float*, const float* mono, std::size_t frames) {
                               for (std::size_t i = 0; i < frames; ++i, ++frame) {
                                 if (std::fabs(mono[i]) <= 0.0005f) continue;
                                 if (heard.FirstSoundMs < 0)
                                   heard.FirstSoundMs = frame * 1000.0 / heard.Rate;
                                 heard.LastSoundMs = frame * 1000.0 / heard.Rate;
                               }
                             }});
  heard.LengthMs = frame * 1000.0 / heard.Rate;
  return heard;
}

TEST(MidiFileWriter, WritesAHeaderAndOneTrackPerPart) {
  MidiFileWriter midi(480);
  midi.Tempo(0, 120);
  midi.NewTrack();
  midi.Note(0, 480, 0, 60, 100);
  std::vector<std::uint8_t> bytes = midi.Bytes();
  ASSERT_GE(bytes.size(), 14u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
  EXPECT_EQ(bytes[9], 1);   // format 1
  EXPECT_EQ(bytes[11], 2);  // two tracks
  EXPECT_EQ(bytes[12] * 256 + bytes[13], 480);
  // 500000 us a quarter for 120 BPM.
  const std::uint8_t tempo[] = {0xff, 0x51, 0x03, 0x07, 0xa1, 0x20};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(tempo), std::end(tempo)),
            bytes.end());
}

// The known answers the analysis tests rely on hold in the decoded files of every format: the
// first sound is at the lead silence, the last within the release, and the file lasts as the
// notes, release and tail do.
TEST(SongCorpus, RenderedSongsStartAtTheirLeadSilenceInEveryFormat) {
  for (SongFormat format : {SongFormat::Wav, SongFormat::Mp3, SongFormat::Flac}) {
    SongDescription song;
    song.Bpm = 131.5;
    song.Key = {9, true};
    song.Sections = {{2, false}, {2, true}};
    song.LeadSilenceMs = 1733;
    song.TailSilenceMs = 900;
    song.Format = format;
    std::filesystem::path path = RenderSong(song, SongCorpusFolder());
    SCOPED_TRACE(path.string());
    Heard heard = Listen(path);
    EXPECT_EQ(heard.Rate, 44100);
    EXPECT_NEAR(heard.FirstSoundMs, SongFirstDownbeatMs(song), 3);
    double expectedLength = SongTailSilenceStartMs(song) + song.TailSilenceMs;
    EXPECT_NEAR(heard.LengthMs, expectedLength, 30);
    EXPECT_GT(heard.LastSoundMs, SongLastNoteEndMs(song));
    EXPECT_LT(heard.LastSoundMs, SongTailSilenceStartMs(song) + 30);
  }
}

TEST(SongCorpus, GeneratedCorpusCoversTheTempoRangeAllKeysAndFormats) {
  std::vector<SongDescription> songs = GeneratedCorpus(24);
  std::set<std::pair<int, bool>> keys;
  std::set<SongFormat> formats;
  double slowest = 1000, fastest = 0;
  for (const SongDescription& song : songs) {
    keys.insert({song.Key.Tonic, song.Key.Minor});
    formats.insert(song.Format);
    slowest = std::min(slowest, SongBpm(song));
    fastest = std::max(fastest, SongBpm(song));
  }
  EXPECT_EQ(keys.size(), 24u);
  EXPECT_EQ(formats.size(), 3u);
  EXPECT_LT(slowest, 80);
  EXPECT_GT(fastest, 170);
}

}  // namespace
}  // namespace turnova
