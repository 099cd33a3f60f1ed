#include "mixing/beat_match.h"

#include <gtest/gtest.h>

#include <cmath>

namespace turnova {
namespace {

TrackAnalysis Tempo(double bpm, double firstBeatMs = 0) {
  TrackAnalysis analysis;
  analysis.Bpm = bpm;
  analysis.FirstBeatMs = firstBeatMs;
  return analysis;
}

TEST(TrackBeats, PlacesBeatsAndDownbeatsInFramesOfTheFile) {
  const TrackBeats grid = *TrackBeats::Of(Tempo(120, 100), 44100);
  EXPECT_DOUBLE_EQ(grid.period, 22050);
  EXPECT_DOUBLE_EQ(grid.first, 4410);
  EXPECT_DOUBLE_EQ(grid.NextBeat(0), 4410);
  EXPECT_DOUBLE_EQ(grid.NextBeat(4410), 4410);
  EXPECT_DOUBLE_EQ(grid.NextBeat(4411), 26460);
  EXPECT_DOUBLE_EQ(grid.NextDownbeat(4411), 4410 + 88200);
  EXPECT_DOUBLE_EQ(grid.LastDownbeat(4410 + 88199), 4410);
  EXPECT_FALSE(TrackBeats::Of(Tempo(0), 44100));
}

struct TempoCase {
  double bpm;
  double target;
  double matching;
  bool matches;
};

TEST(Tempo, MatchesTheTargetItsHalfOrItsDouble) {
  for (const TempoCase& c :
       {TempoCase{87, 174, 87, true}, TempoCase{174, 87, 174, true}, TempoCase{120, 124, 124, true},
        TempoCase{128, 118, 118, true}, TempoCase{100, 124, 124, false},
        TempoCase{90, 124, 124, false}, TempoCase{60, 124, 62, true}}) {
    SCOPED_TRACE(c.bpm);
    EXPECT_DOUBLE_EQ(MatchingTempo(c.bpm, c.target), c.matching);
    EXPECT_EQ(TemposMatch(c.bpm, c.target, 0.08), c.matches);
  }
}

TEST(Tempo, TheSyncFrequencyPlaysTheTrackAtTheMatchingTempoWithinTheSlider) {
  EXPECT_EQ(SyncFrequency(120, 44100, 124, 100, 99999), 45570u);
  EXPECT_EQ(SyncFrequency(88, 44100, 174, 100, 99999), 43599u);
  EXPECT_EQ(SyncFrequency(120, 44100, 150, 100, 99999), 55125u);
  EXPECT_EQ(SyncFrequency(120, 44100, 124, 100, 45000), 45000u);
}

TEST(Phase, TheLagIsCountedOnTheShorterBeat) {
  const TrackBeats grid = *TrackBeats::Of(Tempo(120), 44100);
  // 10 ms after a beat against a deck on its beat: 10 ms late (its next beat 490 ms away).
  const PlayingGrid late{grid, 441, 44100};
  const PlayingGrid onBeat{grid, 0, 44100};
  EXPECT_NEAR(BeatLag(onBeat, late), 0.01, 1e-9);
  EXPECT_NEAR(BeatLag(late, onBeat), -0.01, 1e-9);
  // At half tempo every second beat is shared: a whole beat of the faster one is no lag.
  const TrackBeats half = *TrackBeats::Of(Tempo(60), 44100);
  const PlayingGrid slow{half, 22050, 44100};
  EXPECT_NEAR(BeatLag(slow, onBeat), 0, 1e-9);
}

TEST(Phase, AStartWaitsForTheLeadersNextReachableBeat) {
  const TrackBeats grid = *TrackBeats::Of(Tempo(120, 200), 44100);
  const PlayingGrid stopped{grid, 0, 44100};  // its first beat 200 ms in
  // The leader's next beat is 300 ms away: start in 100 ms.
  const PlayingGrid leader{grid, 30870 - 13230, 44100};
  EXPECT_NEAR(StartDelayOnBeat(stopped, leader), 0.1, 1e-9);
  // Its next beat is only 100 ms away: too soon, the one after (600 ms) is taken.
  const PlayingGrid soon{grid, 30870 - 4410, 44100};
  EXPECT_NEAR(StartDelayOnBeat(stopped, soon), 0.4, 1e-9);
}

TEST(Phase, ANudgeGainsTheLagInFramesOfTheTrack) {
  for (const double lag : {0.2, -0.05, 0.004}) {
    SCOPED_TRACE(lag);
    const auto nudge = NudgeAway(lag, 45000, 44100, 0.03, 0.1);
    ASSERT_TRUE(nudge);
    const double gained = (static_cast<double>(nudge->frequency) - 45000) *
                          static_cast<double>(nudge->frames) / 44100;
    EXPECT_NEAR(gained, lag * 45000, 1.0);
    EXPECT_LE(std::abs(static_cast<double>(nudge->frequency) - 45000), 45000 * 0.03 + 1);
  }
  EXPECT_FALSE(NudgeAway(0, 45000, 44100, 0.03, 0.1));
}

}  // namespace
}  // namespace turnova
