#include "analysis/true_peak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace turnova {
namespace {

// A sine at a quarter of the rate, sampled 45 degrees off its crests: every sample is at
// 0.707 of the crest, so the true peak is 3 dB above the highest sample. It fades in over
// 1000 samples, as a sudden start would ring above the crest.
TEST(TruePeak, FindsTheCrestBetweenTheSamples) {
  for (const double rate : {44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    TruePeakAnalyser analyser;
    analyser.Start(rate, 2);
    std::vector<float> frames(2 * 10000);
    for (std::size_t i = 0; i < 10000; ++i) {
      const double phase = std::numbers::pi / 2 * static_cast<double>(i) + std::numbers::pi / 4;
      const double fade = std::min(1.0, static_cast<double>(i) / 1000);
      frames[2 * i] = static_cast<float>(0.5 * fade * std::sin(phase));
      frames[2 * i + 1] = 0.1f * frames[2 * i];
    }
    for (std::size_t at = 0; at < 10000; at += 1000) {
      analyser.Feed(frames.data() + 2 * at, nullptr, 1000);
    }
    TrackAnalysis result;
    analyser.Finish(result);
    ASSERT_TRUE(result.PeakDbtp);
    EXPECT_NEAR(*result.PeakDbtp, 20 * std::log10(0.5), 0.1);
  }
}

}  // namespace
}  // namespace turnova
