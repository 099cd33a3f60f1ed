// A deck's EQ window: opened from the deck's frequency menu, its knobs and kill buttons reach
// the deck's channel, and the deck keeps their setting for every track it loads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/ui/deck_fixture.h"
#include "ui/deck_eq_window.h"

namespace turnova {
namespace {

class DeckEqWindowTest : public DeckTest {
 protected:
  DeckEqWindow* window(char name) { return name == 'A' ? form->EqWindowA : form->EqWindowB; }
  void open(char name) { deck(name).eqItem->trigger(); }
};

TEST_F(DeckEqWindowTest, EachDecksFrequencyMenuOpensItsOwnWindow) {
  EXPECT_EQ(form->EqWindowA, nullptr);
  open('A');
  ASSERT_NE(window('A'), nullptr);
  EXPECT_TRUE(window('A')->isVisible());
  EXPECT_EQ(window('A')->windowTitle(), QStringLiteral("Equalizador do Deck A"));
  EXPECT_EQ(form->EqWindowB, nullptr);
  open('B');
  ASSERT_NE(window('B'), nullptr);
  EXPECT_EQ(window('B')->windowTitle(), QStringLiteral("Equalizador do Deck B"));
  EXPECT_NE(window('A'), window('B'));
  // The item sits in the menu of the deck's frequency slider.
  EXPECT_EQ(form->PopupMenu3->Item(3), form->EqualizadorA);
  EXPECT_EQ(form->PopupMenu2->Item(3), form->EqualizadorB);
}

TEST_F(DeckEqWindowTest, ItsControlsReachTheChannelAndStayForTheNextTrack) {
  addAndLoad('A', tone("one.wav", 500));
  open('A');
  DeckEqWindow& eq = *window('A');
  eq.gains[0]->setValue(-100);
  eq.gains[2]->setValue(50);
  eq.kills[1]->click();
  eq.filter->setValue(-40);
  const DeckEqSettings expected{
      {-std::numeric_limits<double>::infinity(), 0, 3}, {false, true, false}, -0.4};
  EXPECT_EQ(deckA().channel->Eq(), expected);
  EXPECT_EQ(deckA().eq, expected);
  EXPECT_EQ(deckB().eq, DeckEqSettings{});
  EXPECT_EQ(eq.gainTexts[0]->text(), QStringLiteral("−∞ dB"));
  EXPECT_EQ(eq.gainTexts[2]->text(), QStringLiteral("+3,0 dB"));

  // A new track on the deck plays through the same setting.
  const TDSMixerChannel* first = deckA().channel;
  addAndLoad('A', tone("two.wav", 500));
  ASSERT_NE(deckA().channel, first);
  EXPECT_EQ(deckA().channel->Eq(), expected);

  // Closed and opened again, the window shows what the deck keeps.
  eq.close();
  open('A');
  EXPECT_EQ(window('A'), &eq);
  EXPECT_EQ(eq.gains[0]->value(), -100);
  EXPECT_EQ(eq.gains[2]->value(), 50);
  EXPECT_TRUE(eq.kills[1]->isChecked());
  EXPECT_EQ(eq.filter->value(), -40);

  eq.kills[1]->click();
  EXPECT_FALSE(deckA().channel->Eq().kill[1]);
}

TEST_F(DeckEqWindowTest, TheDecksEqIsHeard) {
  addAndLoad('A', tone("low.wav", 3000, 63));
  form->setDeckEqKill(1, EqBand::Low, true);
  deckA().volume->SetPosition(0);
  form->trackVolumeChange(form);
  play('A');
  scheduler.advance(1000);
  const VirtualSoundBackend::Recording& heard = sound.Recordings().back();
  // Past the first half second: the crossfader's volumes and the kill's ramp have settled.
  const std::vector<std::int16_t> later = heardSince(heard, 44100);
  ASSERT_GT(later.size(), 20000u);
  EXPECT_LT(peak(later, 0), 16384 / 100);
  form->setDeckEqKill(1, EqBand::Low, false);
  const std::size_t killedUntil = heard.bytes.size() / 2;
  scheduler.advance(500);
  EXPECT_GT(peak(heardSince(heard, killedUntil + 22050), 0), 16384 / 4);
}

TEST_F(DeckEqWindowTest, WhatTheDeckIsSetToShowsOnAnOpenWindowWithoutRunningItsControls) {
  open('B');
  form->setDeckEqGain(2, EqBand::High, 3);
  form->setDeckEqGain(2, EqBand::Mid, 40);
  form->setDeckFilter(2, 0.5);
  form->setDeckEqKill(2, EqBand::Low, true);
  DeckEqWindow& eq = *window('B');
  EXPECT_EQ(eq.gains[2]->value(), 50);
  EXPECT_EQ(eq.gains[1]->value(), 100);
  EXPECT_EQ(eq.filter->value(), 50);
  EXPECT_TRUE(eq.kills[0]->isChecked());
  // Had the knob's own handler run, the gain would have been rounded to the knob's step.
  EXPECT_EQ(deckB().eq, (DeckEqSettings{{0, 6, 3}, {true, false, false}, 0.5}));
  form->setDeckFilter(2, 7);
  EXPECT_EQ(deckB().eq.filter, 1);
}

TEST(DeckEqKnob, PositionsAndDecibels) {
  const struct {
    int position;
    double db;
  } knobs[] = {
      {-100, -std::numeric_limits<double>::infinity()},
      {-50, 40 * std::log10(0.5)},
      {-1, 40 * std::log10(0.99)},
      {0, 0},
      {50, 3},
      {100, 6},
  };
  for (const auto& knob : knobs) {
    EXPECT_EQ(EqKnobDb(knob.position), knob.db) << knob.position;
    EXPECT_EQ(EqKnobPosition(knob.db), knob.position) << knob.db;
  }
  EXPECT_EQ(EqKnobPosition(20), 100);
  EXPECT_EQ(EqKnobPosition(std::nan("")), 0);
  EXPECT_EQ(FilterKnobValue(-100), -1);
  EXPECT_EQ(FilterKnobValue(25), 0.25);
  EXPECT_EQ(FilterKnobPosition(-0.25), -25);
  EXPECT_EQ(FilterKnobPosition(3), 100);
}

}  // namespace
}  // namespace turnova
