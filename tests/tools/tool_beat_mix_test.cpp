// turnova-tool automix --beats --level --skip-silence on click tracks the analysis has never
// seen: deck A's clicks on the left channel, deck B's on the right, so the mix shows whose beat
// each one is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

constexpr int kRate = 44100;
constexpr std::size_t kHeaderBytes = 44;
// Each click sounds for 400 frames.
constexpr std::size_t kClickFrames = 400;

class ToolBeatMix : public testing::Test {
 protected:
  // A playlist of one click track of `seconds` at `bpm` on one side (0 left, 1 right), with
  // two seconds of silence before the clicks and six after them.
  std::string list(const std::string& name, double bpm, int side, double amplitude,
                   int seconds = 40) {
    const auto frames = static_cast<std::size_t>(seconds) * kRate;
    std::vector<std::int16_t> samples(2 * frames, 0);
    for (double beat = 2.0 * kRate; beat < static_cast<double>(frames) - 6.0 * kRate;
         beat += 60.0 * kRate / bpm) {
      const auto start = static_cast<std::size_t>(std::lround(beat));
      for (std::size_t i = 0; i < kClickFrames; ++i) {
        samples[2 * (start + i) + static_cast<std::size_t>(side)] =
            static_cast<std::int16_t>(32767 * amplitude * std::sin(0.3 * static_cast<double>(i)) *
                                      (1 - static_cast<double>(i) / kClickFrames));
      }
    }
    const std::string track = dir_.File(name + ".wav");
    WriteWaveFile(track, PcmFormat(kRate, 2, 16), samples.data(), samples.size() * 2);
    const std::string file = dir_.File(name + ".IPK");
    std::ofstream(file, std::ios::binary) << track << "\r\n";
    return file;
  }

  // One side of the mix.
  std::vector<double> heard(int side) const {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(out_);
    std::vector<double> samples;
    for (std::size_t at = kHeaderBytes + 2 * static_cast<std::size_t>(side); at + 2 <= bytes.size();
         at += 4) {
      std::int16_t sample;
      std::memcpy(&sample, &bytes[at], 2);
      samples.push_back(sample);
    }
    return samples;
  }
  // Where (ms) the clicks of one side begin: above `threshold` after 20 ms below it.
  static std::vector<double> onsets(const std::vector<double>& samples, double threshold = 1500) {
    std::vector<double> found;
    long last = -1000000;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (std::abs(samples[i]) <= threshold) continue;
      if (static_cast<long>(i) - last >= 882) found.push_back(i * 1000.0 / kRate);
      last = static_cast<long>(i);
    }
    return found;
  }
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }
  static double levelDb(const std::vector<double>& samples, double fromMs, double untilMs) {
    double sum = 0;
    std::size_t count = 0;
    for (auto i = static_cast<std::size_t>(fromMs * kRate / 1000);
         i < samples.size() && i < untilMs * kRate / 1000; ++i, ++count) {
      sum += samples[i] * samples[i];
    }
    return 10 * std::log10(sum / static_cast<double>(std::max<std::size_t>(count, 1)));
  }

  test::TempDir dir_;
  std::string out_ = dir_.File("mix.wav");
};

TEST_F(ToolBeatMix, BeatsMatchedLevelledAndWithoutTheSilencesBetweenTracks) {
  // Deck B's clicks are 12 dB below deck A's.
  const test::ToolRun run =
      test::RunTool({"automix", list("a", 124, 0, 0.5), list("b", 120, 1, 0.125), "--out", out_,
                     "--beats", "--level", "--skip-silence"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<double> left = heard(0);
  const std::vector<double> right = heard(1);
  const std::vector<double> beatsA = onsets(left);
  const std::vector<double> beatsB = onsets(right);
  ASSERT_GE(beatsA.size(), 60u);
  ASSERT_GE(beatsB.size(), 60u);

  // During the fade every beat of deck B lies on one of deck A's, at deck A's tempo.
  const double from = beatsB.front();
  const double until = beatsA.back();
  std::vector<double> distances;
  std::vector<double> gapsA;
  std::vector<double> gapsB;
  for (std::size_t i = 0; i < beatsB.size(); ++i) {
    if (beatsB[i] < from || beatsB[i] > until) continue;
    double nearest = 1e9;
    for (const double a : beatsA) nearest = std::min(nearest, std::abs(a - beatsB[i]));
    distances.push_back(nearest);
    if (i > 0) gapsB.push_back(beatsB[i] - beatsB[i - 1]);
  }
  for (std::size_t i = 1; i < beatsA.size(); ++i) {
    if (beatsA[i - 1] >= from) gapsA.push_back(beatsA[i] - beatsA[i - 1]);
  }
  ASSERT_GE(distances.size(), 8u);
  EXPECT_LE(median(distances), 10.0);
  EXPECT_LE(*std::max_element(distances.begin(), distances.end()), 25.0);
  EXPECT_NEAR(median(gapsB) / median(gapsA), 1.0, 0.005);

  // Both tracks are heard at one loudness.
  EXPECT_NEAR(levelDb(left, 4000, 20000), levelDb(right, until + 2000, until + 20000), 1.5);

  // No silence of more than half a second between the first click and the last: from the end
  // of one click to the start of the next.
  std::vector<double> all = beatsA;
  all.insert(all.end(), beatsB.begin(), beatsB.end());
  std::sort(all.begin(), all.end());
  double longest = 0;
  for (std::size_t i = 1; i < all.size(); ++i) longest = std::max(longest, all[i] - all[i - 1]);
  EXPECT_LE(longest - kClickFrames * 1000.0 / kRate, 500.0);
}

TEST_F(ToolBeatMix, WithoutTheOptionsTheSilencesAndTheLevelsStayAsTheyAre) {
  const test::ToolRun run =
      test::RunTool({"automix", list("a", 124, 0, 0.5), list("b", 120, 1, 0.125), "--out", out_});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<double> left = heard(0);
  const std::vector<double> right = heard(1);
  const std::vector<double> beatsA = onsets(left);
  const std::vector<double> beatsB = onsets(right, 400);
  ASSERT_FALSE(beatsB.empty());
  // Deck B starts 5 s before deck A's file ends, its first click two seconds later: three
  // seconds after deck A's last.
  double lastA = 0;
  for (const double a : beatsA) {
    if (a < beatsB.front()) lastA = a;
  }
  EXPECT_GT(beatsB.front() - lastA, 2500.0);
  EXPECT_NEAR(
      levelDb(left, 4000, 20000) - levelDb(right, beatsB.front() + 2000, beatsB.front() + 20000),
      12, 0.5);
}

}  // namespace
}  // namespace turnova
