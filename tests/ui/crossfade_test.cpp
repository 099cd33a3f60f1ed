// The crossfader, its gauges, "Fade Padrão " and the Mix A / Mix B buttons, on the real window
// in virtual time.

#include <gtest/gtest.h>

#include <QTest>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

class Crossfade : public DeckTest {
 protected:
  // Both decks loaded (not playing), the crossfader at the middle applied.
  void loadBoth() {
    addAndLoad('A', tone("a.wav", 20000));
    addAndLoad('B', tone("b.wav", 20000));
    form->FadePadro1Click(form);
  }
  std::pair<int, int> volumes() { return {form->ChannelA->Volume(), form->ChannelB->Volume()}; }
};

TEST_F(Crossfade, TheMiddleGivesBothDecksFullVolumeAndTheGaugesShowIt) {
  loadBoth();
  form->ChannelA->SetVolume(-3000);
  form->ChannelB->SetVolume(-3000);
  form->FadePadro1->trigger();
  EXPECT_EQ(form->TrackBar18->Position(), 10000);
  EXPECT_EQ(volumes(), std::make_pair(0, 0));
  EXPECT_EQ(form->Gauge1->Progress(), 0);
  EXPECT_EQ(form->Gauge2->Progress(), 0);
}

// The user's moves, each from the volumes the one before left.
TEST_F(Crossfade, EachZoneChangesOnlyTheDeckItsTableGives) {
  loadBoth();
  const struct {
    int position;
    int a;
    int b;
  } moves[] = {
      {0, 0, -10000},
      {9499, 0, -501},
      {9500, 0, -501},
      {9501, 0, -499},
      {10000, 0, 0},
      {20000, -10000, 0},
      {15000, -5000, 0},
      // A fast drag across the middle without a change at 10000: deck A keeps -5000.
      {5000, -5000, -5000},
      {10001, -1, -5000},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.position);
    form->TrackBar18->setValue(move.position);
    EXPECT_EQ(volumes(), std::make_pair(move.a, move.b));
    EXPECT_EQ(form->Gauge1->Progress(), move.a);
    EXPECT_EQ(form->Gauge2->Progress(), move.b);
  }
}

TEST_F(Crossfade, TheLeftArrowWalksFromTheMiddleAndStepsOverTheBoundary) {
  loadBoth();
  form->show();
  std::vector<std::pair<int, int>> walk;
  for (int press = 0; press < 6; ++press) {
    QTest::keyClick(form->TrackBar18, Qt::Key_Left);
    walk.emplace_back(form->TrackBar18->Position(), form->ChannelB->Volume());
    EXPECT_EQ(form->ChannelA->Volume(), 0);
  }
  EXPECT_EQ(
      walk,
      (std::vector<std::pair<int, int>>{
          {9900, -100}, {9800, -200}, {9700, -300}, {9600, -400}, {9500, -400}, {9400, -600}}));
}

TEST_F(Crossfade, FadePadraoWithDeckBEmptySetsDeckAAndLeavesGauge2) {
  addAndLoad('A', tone("a.wav", 1000));
  form->ChannelA->SetVolume(-2000);
  form->Gauge2->SetProgress(-1234);
  form->FadePadro1Click(form);
  EXPECT_EQ(form->ChannelA->Volume(), 0);
  EXPECT_EQ(form->Gauge1->Progress(), 0);
  EXPECT_EQ(form->Gauge2->Progress(), -1234);
}

TEST_F(Crossfade, AVolumeWithinRangeEndsAFadeAndOneOutsideLetsItGoOn) {
  loadBoth();
  play('A');
  play('B');
  fadeOut('A');
  fadeOut('B');
  scheduler.advance(1000);
  // At 14000 deck A is handed -4000 and deck B 4000, which it ignores.
  form->TrackBar18->setValue(14000);
  scheduler.advance(1000);
  EXPECT_FALSE(form->ChannelA->Fading());
  EXPECT_EQ(form->ChannelA->Volume(), -4000);
  EXPECT_TRUE(form->ChannelB->Fading());
  EXPECT_NEAR(form->ChannelB->Volume(), -2000, 100);
}

// "Mix B" while deck A plays and deck B is loaded: the crossfader jumps to the middle, deck B
// starts at full volume, deck A fades out over 5 s and stops. The same from B to A.
TEST_F(Crossfade, AMixButtonHandsTheMusicToTheOtherDeck) {
  for (const char from : {'A', 'B'}) {
    SCOPED_TRACE(from);
    const char to = from == 'A' ? 'B' : 'A';
    addAndLoad(from, tone(std::string("from") + from + ".wav", 30000));
    addAndLoad(to, tone(std::string("to") + to + ".wav", 30000));
    form->TrackBar18->setValue(from == 'A' ? 4000 : 16000);
    play(from);
    scheduler.advance(1000);

    from == 'A' ? form->SpeedButton2Click(form) : form->SpeedButton1Click(form);
    EXPECT_EQ(form->TrackBar18->Position(), 10000);
    EXPECT_TRUE(deck(to).channel->Playing());
    EXPECT_EQ(deck(to).channel->Volume(), 0);
    EXPECT_TRUE(deck(from).fadedOut);
    EXPECT_TRUE(deck(from).channel->Fading());
    scheduler.advance(4900);
    EXPECT_TRUE(deck(from).channel->Playing());
    scheduler.advance(300);
    EXPECT_FALSE(deck(from).channel->Playing());
    EXPECT_EQ(buttons(deck(from)), "P---");
    EXPECT_TRUE(deck(to).channel->Playing());
    EXPECT_EQ(buttons(deck(to)), "-pSF");
    stop(to);
  }
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(Crossfade, AMixButtonDoesNothingUnlessOneDeckPlaysAndTheOtherIsReady) {
  // Deck A stopped, deck B ready: "Mix B" does nothing; nor does anything without deck B.
  addAndLoad('A', tone("a.wav", 5000));
  form->TrackBar18->setValue(3000);
  form->SpeedButton2Click(form);
  EXPECT_EQ(form->TrackBar18->Position(), 3000);
  addAndLoad('B', tone("b.wav", 5000));
  form->SpeedButton2Click(form);
  EXPECT_EQ(form->TrackBar18->Position(), 3000);
  EXPECT_FALSE(form->ChannelB->Playing());
  // Both playing: deck B is not ready to start.
  play('A');
  play('B');
  form->SpeedButton2Click(form);
  EXPECT_EQ(form->TrackBar18->Position(), 3000);
  EXPECT_FALSE(form->FadedOutA);
}

// What is heard: each deck has its own device stream, recorded by the virtual backend.
class CrossfadeHeard : public Crossfade {
 protected:
  // The loudest sample of the left side in the last `ms` a deck's stream played.
  double lastPeak(std::size_t stream, int ms) {
    const auto& heard = sound.Recordings()[stream];
    const std::size_t samples = heard.bytes.size() / 2;
    return peak(heardSince(heard, samples - std::size_t(ms) * 441 / 10 * 2), 0);
  }
};

TEST_F(CrossfadeHeard, FromTheMiddleToTheLeftEndDeckAStaysFullAndDeckBFallsSilent) {
  loadBoth();
  play('A');
  play('B');
  scheduler.advance(500);
  const double full = lastPeak(0, 200);
  ASSERT_NEAR(full, 0.5 * 32767, 0.02 * 32767);
  EXPECT_NEAR(lastPeak(1, 200), full, 0.02 * 32767);
  for (int position = 10000; position >= 0; position -= 1000) {
    form->TrackBar18->setValue(position);
    scheduler.advance(100);
  }
  scheduler.advance(300);
  EXPECT_NEAR(lastPeak(0, 200), full, 0.02 * 32767);
  EXPECT_LT(lastPeak(1, 200), 0.5 * 32767 * 0.0001 + 2);
}

TEST_F(CrossfadeHeard, MixBHandsTheMusicFromDeckAToDeckB) {
  loadBoth();
  form->TrackBar18->setValue(0);
  play('A');
  scheduler.advance(1000);
  form->SpeedButton2->click();
  scheduler.advance(2500);
  const double a = lastPeak(0, 100);
  const double b = lastPeak(1, 100);
  EXPECT_NEAR(b, 0.5 * 32767, 0.02 * 32767);
  // Half way through the fade to -50 dB: about -25 dB.
  EXPECT_NEAR(a / b, std::pow(10.0, -2500 / 2000.0), 0.02);
  scheduler.advance(3000);
  EXPECT_EQ(lastPeak(0, 300), 0);
  EXPECT_NEAR(lastPeak(1, 300), 0.5 * 32767, 0.02 * 32767);
}

}  // namespace
}  // namespace turnova
