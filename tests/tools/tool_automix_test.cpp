// turnova-tool automix: two playlists of tones, each track at its own pitch, mixed by the
// console's Auto Mix in virtual time; the WAV it writes is taken apart again pitch by pitch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

constexpr int kRate = 44100;
constexpr std::size_t kHeaderBytes = 44;
// The mix is looked at in windows of this many frames (50 ms).
constexpr int kWindow = 2205;
constexpr double kFullAmplitude = 16384;  // the tracks' tones are at half of full scale

struct Track {
  double hz;
  int ms;
};

// Where one track's pitch was heard: its first and last window, and its level in each.
struct HeardTrack {
  int firstWindow = -1;
  int lastWindow = -1;
  int windows = 0;
  std::vector<double> levels;
};

class ToolAutomix : public testing::Test {
 protected:
  // A playlist of tone tracks, each named after its pitch, in `folder` of the test's directory.
  std::string list(const std::string& name, const std::vector<Track>& tracks,
                   const std::string& folder = {}) {
    std::string text;
    if (!folder.empty()) std::filesystem::create_directories(dir_.File(folder));
    for (const Track& track : tracks) {
      const std::string path =
          dir_.File(folder + std::to_string(static_cast<int>(track.hz)) + ".wav");
      std::vector<std::int16_t> samples(static_cast<std::size_t>(track.ms) * kRate / 1000 * 2);
      for (std::size_t i = 0; i < samples.size() / 2; ++i) {
        const auto value =
            static_cast<std::int16_t>(kFullAmplitude * std::sin(2 * M_PI * track.hz * i / kRate));
        samples[2 * i] = samples[2 * i + 1] = value;
      }
      WriteWaveFile(path, PcmFormat(kRate, 2, 16), samples.data(), samples.size() * 2);
      text += path + "\r\n";
    }
    const std::string file = dir_.File(name);
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  // The left channel of the mix.
  std::vector<double> heardLeft() const {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(out_);
    std::vector<double> left;
    for (std::size_t at = kHeaderBytes; at + 4 <= bytes.size(); at += 4) {
      std::int16_t sample;
      std::memcpy(&sample, &bytes[at], 2);
      left.push_back(sample);
    }
    return left;
  }

  // The amplitude of the `hz` sine in each window (Goertzel).
  static std::vector<double> levelsOf(const std::vector<double>& samples, double hz) {
    std::vector<double> levels;
    const double coefficient = 2 * std::cos(2 * M_PI * hz / kRate);
    for (std::size_t start = 0; start + kWindow <= samples.size(); start += kWindow) {
      double s1 = 0;
      double s2 = 0;
      for (int i = 0; i < kWindow; ++i) {
        const double s0 = samples[start + i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
      levels.push_back(2 * std::sqrt(std::max(power, 0.0)) / kWindow);
    }
    return levels;
  }

  // Each track's pitch as heard in the mix: windows louder than `threshold`.
  std::map<double, HeardTrack> tracksHeard(const std::vector<Track>& tracks, double threshold) {
    const std::vector<double> left = heardLeft();
    std::map<double, HeardTrack> heard;
    for (const Track& track : tracks) {
      HeardTrack& result = heard[track.hz];
      result.levels = levelsOf(left, track.hz);
      for (int w = 0; w < static_cast<int>(result.levels.size()); ++w) {
        if (result.levels[static_cast<std::size_t>(w)] < threshold) continue;
        if (result.firstWindow < 0) result.firstWindow = w;
        result.lastWindow = w;
        ++result.windows;
      }
    }
    return heard;
  }

  struct Start {
    long at;
    char deck;
    std::string track;
  };
  static std::vector<Start> starts(const std::string& out) {
    std::vector<Start> result;
    const std::regex line("at_ms=([0-9]+) deck=([AB]) track=(.*)");
    std::smatch match;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
      if (std::regex_match(text, match, line))
        result.push_back({std::stol(match[1]), match[2].str()[0], match[3]});
    }
    return result;
  }

  test::TempDir dir_;
  std::string out_ = dir_.File("mix.wav");
};

TEST_F(ToolAutomix, EachTrackIsHeardOnceInTurnAndTheOverlapsLastTheMixTime) {
  const std::vector<Track> a = {{300, 8000}, {500, 6000}};
  const std::vector<Track> b = {{400, 7000}, {700, 5000}};
  const test::ToolRun run = test::RunTool(
      {"automix", list("a.IPK", a), list("b.IPK", b), "--out", out_, "--mix-time", "2000"});
  ASSERT_EQ(run.status, 0) << run.err;

  const std::vector<Start> started = starts(run.out);
  ASSERT_EQ(started.size(), 4u) << run.out;
  const Track order[] = {a[0], b[0], a[1], b[1]};
  const std::map<double, HeardTrack> heard = tracksHeard({a[0], a[1], b[0], b[1]}, 1000);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(order[i].hz);
    EXPECT_EQ(started[i].deck, i % 2 == 0 ? 'A' : 'B');
    EXPECT_THAT(started[i].track, testing::EndsWith(std::to_string(int(order[i].hz)) + ".wav"));
    const HeardTrack& track = heard.at(order[i].hz);
    // One unbroken stretch as long as the track, from its reported start, at full level.
    EXPECT_EQ(track.windows, track.lastWindow - track.firstWindow + 1);
    EXPECT_NEAR(track.firstWindow * 50, started[i].at, 60);
    EXPECT_NEAR(track.windows * 50, order[i].ms, 100);
    for (int w = track.firstWindow + 1; w < track.lastWindow; ++w)
      EXPECT_NEAR(track.levels[static_cast<std::size_t>(w)], kFullAmplitude, 0.03 * kFullAmplitude);
    if (i > 0) {
      // The next deck comes in within the mix time before the end, and both play at full level.
      const HeardTrack& before = heard.at(order[i - 1].hz);
      EXPECT_NEAR((before.lastWindow - track.firstWindow + 1) * 50, 2000, 100);
    }
  }
  const std::smatch end = [&] {
    std::smatch match;
    std::regex_search(run.out, match, std::regex("heard_ms=([0-9]+)\n$"));
    return match;
  }();
  ASSERT_FALSE(end.empty()) << run.out;
  // Nothing follows the last track.
  EXPECT_NEAR(std::stol(end[1]), started[3].at + b[1].ms, 60);
  EXPECT_NEAR(static_cast<double>(heardLeft().size()) / kRate * 1000, std::stol(end[1]), 1);
}

// Right of the middle deck A is held down by the crossfader: its tracks sound 20 dB below deck
// B's; a limit in minutes wraps the lists round and cuts the mix there.
TEST_F(ToolAutomix, TheCrossfaderSetsTheDecksLevelsAndMinutesCutTheMix) {
  const std::vector<Track> a = {{300, 20000}};
  const std::vector<Track> b = {{400, 20000}};
  const test::ToolRun run = test::RunTool({"automix", list("a.IPK", a), list("b.IPK", b), "--out",
                                           out_, "--crossfader", "12000", "--minutes", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, testing::EndsWith("heard_ms=60000\n"));
  // A, B, A, B: each list's one track comes round again.
  EXPECT_EQ(starts(run.out).size(), 4u) << run.out;
  const std::map<double, HeardTrack> heard = tracksHeard({a[0], b[0]}, 100);
  EXPECT_NEAR(heard.at(300).levels[100], 0.1 * kFullAmplitude, 0.01 * kFullAmplitude);
  EXPECT_NEAR(heard.at(400).levels[340], kFullAmplitude, 0.03 * kFullAmplitude);
  EXPECT_NEAR(static_cast<double>(heardLeft().size()) / kRate, 60, 0.001);
}

// Names that are not UTF-8 (a Latin-1 folder, bytes of no encoding at all) play as they are.
TEST_F(ToolAutomix, PlaysTracksWhoseNamesAreNotUtf8) {
  const std::vector<Track> a = {{300, 6000}};
  const std::vector<Track> b = {{500, 6000}};
  const test::ToolRun run =
      test::RunTool({"automix", list("a.IPK", a, "M\xfasica/can\xe7\xe3o "),
                     list("b.IPK", b, "x\xff\xfe/\x80 "), "--out", out_, "--mix-time", "2000"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Start> started = starts(run.out);
  ASSERT_EQ(started.size(), 2u) << run.out;
  EXPECT_EQ(started[0].track, dir_.File("M\xfasica/can\xe7\xe3o 300.wav"));
  EXPECT_EQ(started[1].track, dir_.File("x\xff\xfe/\x80 500.wav"));
  const std::map<double, HeardTrack> heard = tracksHeard({a[0], b[0]}, 1000);
  EXPECT_NEAR(heard.at(300).windows * 50, 6000, 100);
  EXPECT_NEAR(heard.at(500).windows * 50, 6000, 100);
}

// With one list empty the other plays through on its own, entry after entry, as "Continuo Play"
// does on the console; once each of its tracks has started, the last one plays out.
TEST_F(ToolAutomix, WithOneListEmptyTheOtherPlaysThroughOnItsOwn) {
  const std::vector<Track> tracks = {{400, 3000}, {700, 2000}};
  const std::string filled = list("filled.IPK", tracks);
  const std::string empty = list("empty.IPK", {});
  const struct {
    std::string listA;
    std::string listB;
    char deck;
  } cases[] = {{empty, filled, 'B'}, {filled, empty, 'A'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    const test::ToolRun run =
        test::RunTool({"automix", c.listA, c.listB, "--out", out_, "--mix-time", "1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Start> started = starts(run.out);
    ASSERT_EQ(started.size(), 2u) << run.out;
    const std::map<double, HeardTrack> heard = tracksHeard(tracks, 1000);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(started[i].deck, c.deck);
      EXPECT_THAT(started[i].track, testing::EndsWith(std::to_string(int(tracks[i].hz)) + ".wav"));
      const HeardTrack& track = heard.at(tracks[i].hz);
      EXPECT_EQ(track.windows, track.lastWindow - track.firstWindow + 1);
      EXPECT_NEAR(track.windows * 50, tracks[i].ms, 100);
    }
    // The second track follows the first without a pause.
    EXPECT_NEAR(started[1].at, tracks[0].ms, 60);
    std::smatch end;
    ASSERT_TRUE(std::regex_search(run.out, end, std::regex("heard_ms=([0-9]+)\n$"))) << run.out;
    EXPECT_NEAR(std::stol(end[1]), tracks[0].ms + tracks[1].ms, 60);
  }
}

// A run without music fails and leaves no file: both lists empty (with or without a length in
// minutes), or lists whose tracks hold nothing but silence.
TEST_F(ToolAutomix, AMixThatHoldsNoMusicFailsAndLeavesNoFile) {
  const std::string empty = list("empty.IPK", {});
  const std::string silent = dir_.File("silent.IPK");
  {
    const std::vector<std::int16_t> zeros(static_cast<std::size_t>(kRate) * 2, 0);
    WriteWaveFile(dir_.File("silence.wav"), PcmFormat(kRate, 2, 16), zeros.data(),
                  zeros.size() * 2);
    std::ofstream(silent, std::ios::binary) << dir_.File("silence.wav") << "\r\n";
  }
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"automix", empty, empty, "--out", out_}, "Both playlists are empty"},
      {{"automix", empty, empty, "--out", out_, "--minutes", "1"}, "Both playlists are empty"},
      {{"automix", silent, empty, "--out", out_}, "Nothing was heard"},
      {{"automix", silent, silent, "--out", out_, "--minutes", "1"}, "Nothing was heard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const test::ToolRun run = test::RunTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, testing::HasSubstr(c.error));
    EXPECT_THAT(run.out, testing::Not(testing::HasSubstr("heard_ms=")));
    EXPECT_FALSE(std::filesystem::exists(out_));
  }
}

TEST_F(ToolAutomix, AMissingTrackOrWrongOptionFailsAndLeavesNoFile) {
  const std::string a = list("a.IPK", {{300, 1000}});
  const std::string gone = dir_.File("gone.IPK");
  std::ofstream(gone, std::ios::binary) << dir_.File("gone.wav") << "\r\n";
  ASSERT_EQ(mkfifo(dir_.File("fifo.wav").c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* error;
  } cases[] = {
      {{"automix", a, dir_.File("none.IPK"), "--out", out_},
       1,
       "Arquivo não Localizado - Verifique !!"},
      {{"automix", gone, a, "--out", out_}, 1, "gone.wav - Não Localizado !!"},
      {{"automix", a, a, "--out", out_, "--mix-time", "150"}, 2, "--mix-time"},
      {{"automix", a, a, "--out", out_, "--crossfader", "20001"}, 2, "--crossfader"},
      {{"automix", a, a}, 2, "--out"},
      {{"automix", a, a, "--out", dir_.File("mix.xyz")}, 1, "Formato de gravação desconhecido"},
      {{"automix", a, a, "--out", dir_.File("no/mix.wav")}, 1, "Não é possível gravar na pasta"},
      // A FIFO nobody reads would hold the tool for ever.
      {{"automix", a, a, "--out", dir_.File("fifo.wav")}, 1, "não é um arquivo comum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const test::ToolRun run = test::RunTool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.err, testing::HasSubstr(c.error));
    EXPECT_FALSE(std::filesystem::exists(out_));
    // A file the mix cannot go to is refused before anything plays.
    EXPECT_THAT(run.out, testing::Not(testing::HasSubstr("at_ms=")));
  }
}

// The extension of --out names the format; each holds the mix at its pitch.
TEST_F(ToolAutomix, WritesTheFormatTheExtensionNames) {
  const std::string a = list("a.IPK", {{441, 2000}});
  const std::string b = list("b.IPK", {});
  for (const char* name : {"mix.flac", "mix.ogg", "mix.mp3"}) {
    SCOPED_TRACE(name);
    const test::ToolRun run = test::RunTool({"automix", a, b, "--out", dir_.File(name)});
    ASSERT_EQ(run.status, 0) << run.err;
    SF_INFO info{};
    SNDFILE* file = sf_open(dir_.File(name).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) * 2);
    samples.resize(static_cast<std::size_t>(sf_readf_short(file, samples.data(), info.frames)) * 2);
    sf_close(file);
    EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / kRate, 2.0, 0.1);
    // Rising zero crossings of the left side in the middle second: 441 of them.
    int crossings = 0;
    for (std::size_t i = kRate / 2 * 2; i < kRate * 3 / 2 * 2; i += 2) {
      if (samples[i] < 0 && samples[i + 2] >= 0) ++crossings;
    }
    EXPECT_NEAR(crossings, 441, 2);
  }
}

}  // namespace
}  // namespace turnova
