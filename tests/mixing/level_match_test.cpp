#include "mixing/level_match.h"

#include <gtest/gtest.h>

#include <optional>

namespace turnova {
namespace {

struct LevelCase {
  std::optional<double> lufs;
  std::optional<double> peak;
  double target;
  double gain;
};

TEST(LevelGain, BringsTheTrackToTheTargetUnderThePeakCeiling) {
  for (const LevelCase& c : {
           LevelCase{-20, -8, -14, 6},    // quiet, room enough under the ceiling
           LevelCase{-8, -0.2, -14, -6},  // loud: down to the target
           LevelCase{-26, -4, -14, 3},    // the peak holds it at -1 dBTP
           LevelCase{-14, std::nullopt, -14, 0}, LevelCase{-23, -10, -18, 5},  // another target
           LevelCase{std::nullopt, -3, -14, 0},  // silence: no loudness, no gain
       }) {
    TrackAnalysis analysis;
    analysis.Lufs = c.lufs;
    analysis.PeakDbtp = c.peak;
    EXPECT_DOUBLE_EQ(LevelGainDb(&analysis, c.target), c.gain);
  }
}

TEST(LevelGain, ATrackNotAnalysedKeepsItsLevel) {
  EXPECT_EQ(LevelGainDb(nullptr, kDefaultTargetLufs), 0);
}

}  // namespace
}  // namespace turnova
