// Where the grid puts its beats on sounds of very different attacks: each beat must lie where its
// sound begins, not where the onset function happens to peak for that attack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/tempo_analyser.h"
#include "tests/support/decoded_file.h"
#include "tests/support/song_corpus.h"

namespace turnova {
namespace {

constexpr double kRate = 44100;

// One beat's sound from its first sample: a 20 ms sine burst (a metronome's click, higher and
// louder when accented), a kick falling from 150 to 45 Hz, a burst of noise, and a tone that
// takes 30 ms to swell.
enum class Sound { Click, Kick, Noise, SlowAttack };

std::vector<float> BeatSound(Sound sound, bool accent) {
  std::vector<float> samples;
  std::uint32_t noise = 1;
  auto add = [&](double seconds, auto value) {
    for (int i = 0; i < static_cast<int>(seconds * kRate); ++i)
      samples.push_back(static_cast<float>(value(i / kRate)));
  };
  switch (sound) {
    case Sound::Click:
      add(0.02, [&](double t) {
        return (accent ? 0.9 : 0.5) * std::sin(2 * std::numbers::pi * (accent ? 1500 : 1000) * t) *
               std::exp(-t / 0.004);
      });
      break;
    case Sound::Kick:
      add(0.25, [](double t) {
        // The phase of a sweep whose frequency falls exponentially from 150 to 45 Hz.
        constexpr double kFall = 0.25 / 1.2;
        double phase = 2 * std::numbers::pi * 150 * kFall * (1 - std::exp(-t / kFall));
        return 0.8 * std::sin(phase) * (1 - t / 0.25);
      });
      break;
    case Sound::Noise:
      add(0.18, [&](double t) {
        noise = noise * 1664525u + 1013904223u;
        return 0.6 * (static_cast<double>(noise >> 8) / (1 << 23) - 1) * std::exp(-t / 0.04);
      });
      break;
    case Sound::SlowAttack:
      add(0.45, [](double t) {
        double swell = t < 0.03 ? std::sin(std::numbers::pi / 2 * t / 0.03) : 1;
        return 0.5 * swell * std::sin(2 * std::numbers::pi * 220 * t) * std::exp(-t / 0.2);
      });
      break;
  }
  return samples;
}

// 30 s of `sound` on every beat from `firstMs`, every fourth accented when asked, through the
// analyser.
TrackAnalysis AnalyseBeats(Sound sound, double bpm, double firstMs, bool accents = false) {
  std::vector<float> stream(static_cast<std::size_t>(30 * kRate), 0);
  const std::vector<float> plain = BeatSound(sound, false), accented = BeatSound(sound, accents);
  int beat = 0;
  for (double ms = firstMs; ms < 29900; ms += 60000 / bpm, ++beat) {
    const std::vector<float>& samples = beat % 4 == 0 ? accented : plain;
    auto at = static_cast<std::size_t>(std::lround(ms * kRate / 1000));
    for (std::size_t i = 0; i < samples.size() && at + i < stream.size(); ++i)
      stream[at + i] += samples[i];
  }
  TempoAnalyser analyser;
  analyser.Start(kRate, 1);
  for (std::size_t fed = 0; fed < stream.size(); fed += 4096) {
    std::size_t frames = std::min<std::size_t>(4096, stream.size() - fed);
    analyser.Feed(stream.data() + fed, stream.data() + fed, frames);
  }
  TrackAnalysis result;
  analyser.Finish(result);
  return result;
}

// How far, in ms and with its sign, the found first beat lies from the nearest true beat.
double SignedPhaseErrorMs(double foundMs, double trueMs, double bpm) {
  double beatMs = 60000 / bpm, offset = foundMs - trueMs;
  return offset - std::round(offset / beatMs) * beatMs;
}

struct SynthesisedBeats {
  std::string Name;
  Sound Kind;
  double Bpm;
  double FirstMs;
};

void PrintTo(const SynthesisedBeats& beats, std::ostream* out) { *out << beats.Name; }

class SynthesisedBeatPhase : public ::testing::TestWithParam<SynthesisedBeats> {};

TEST_P(SynthesisedBeatPhase, LiesWhereTheSoundBegins) {
  const SynthesisedBeats& beats = GetParam();
  TrackAnalysis found = AnalyseBeats(beats.Kind, beats.Bpm, beats.FirstMs);
  double error = SignedPhaseErrorMs(found.FirstBeatMs, beats.FirstMs, beats.Bpm);
  std::printf("%-14s %7.2f bpm, first beat %8.1f ms: %+5.1f ms\n", beats.Name.c_str(), found.Bpm,
              found.FirstBeatMs, error);
  EXPECT_NEAR(found.Bpm, beats.Bpm, 0.05);
  EXPECT_NEAR(error, 0, 5);
}

INSTANTIATE_TEST_SUITE_P(
    BeatGrid, SynthesisedBeatPhase,
    ::testing::Values(SynthesisedBeats{"Clicks87", Sound::Click, 87, 750},
                      SynthesisedBeats{"Clicks120", Sound::Click, 120, 750},
                      SynthesisedBeats{"Clicks124", Sound::Click, 124, 600},
                      SynthesisedBeats{"Clicks174", Sound::Click, 174, 333},
                      SynthesisedBeats{"Kicks124", Sound::Kick, 124, 600},
                      SynthesisedBeats{"Kicks174", Sound::Kick, 174, 333},
                      SynthesisedBeats{"Noise87", Sound::Noise, 87, 750},
                      SynthesisedBeats{"SlowAttack124", Sound::SlowAttack, 124, 600},
                      SynthesisedBeats{"SlowAttack174", Sound::SlowAttack, 174, 333}),
    [](const ::testing::TestParamInfo<SynthesisedBeats>& info) { return info.param.Name; });

// A bar's first click is louder and higher than the others: the first downbeat is on it.
// The accented click is the downbeat, and the first downbeat is the first click: the grid's
// earliest downbeat where the music is heard, not one a bar later.
TEST(BeatGrid, PutsTheFirstDownbeatOnTheFirstAccentedClick) {
  for (double bpm : {87.0, 120.0, 124.0, 174.0}) {
    SCOPED_TRACE(bpm);
    constexpr double kFirstMs = 750;
    TrackAnalysis found = AnalyseBeats(Sound::Click, bpm, kFirstMs, true);
    EXPECT_NEAR(found.FirstBeatMs, kFirstMs, 5);
  }
}

struct DrumKitSong {
  std::string Name;
  int Kit;
  DrumPattern Drums;
  double Bpm;
};

void PrintTo(const DrumKitSong& song, std::ostream* out) { *out << song.Name; }

class DrumKitBeatPhase : public ::testing::TestWithParam<DrumKitSong> {};

// Songs whose drums play on other kits of the soundfont, whose attacks differ from the standard
// kit's.
TEST_P(DrumKitBeatPhase, LiesWhereTheSoundBegins) {
  SongDescription song;
  song.Bpm = GetParam().Bpm;
  song.Key = {9, true};
  song.Drums = GetParam().Drums;
  song.DrumKit = GetParam().Kit;
  song.Sections = {{1, false}, {10, true}};
  song.LeadSilenceMs = 700;
  TempoAnalyser analyser;
  TrackAnalysis found = AnalyseFile(RenderSong(song, SongCorpusFolder()).string(), analyser);
  double error = SignedPhaseErrorMs(found.FirstBeatMs, SongFirstDownbeatMs(song), SongBpm(song));
  std::printf("%-10s %7.2f bpm, first beat %8.1f ms: %+5.1f ms\n", GetParam().Name.c_str(),
              found.Bpm, found.FirstBeatMs, error);
  EXPECT_NEAR(found.Bpm, SongBpm(song), 0.05);
  EXPECT_NEAR(error, 0, 5);
}

INSTANTIATE_TEST_SUITE_P(
    BeatGrid, DrumKitBeatPhase,
    ::testing::Values(DrumKitSong{"Standard", 0, DrumPattern::FourOnTheFloor, 126.5},
                      DrumKitSong{"Power", 16, DrumPattern::Backbeat, 93.2},
                      DrumKitSong{"Tr808", 25, DrumPattern::FourOnTheFloor, 141.3},
                      DrumKitSong{"Brush", 40, DrumPattern::Backbeat, 84.7},
                      DrumKitSong{"Orchestra", 48, DrumPattern::HalfTime, 171.2}),
    [](const ::testing::TestParamInfo<DrumKitSong>& info) { return info.param.Name; });

}  // namespace
}  // namespace turnova
