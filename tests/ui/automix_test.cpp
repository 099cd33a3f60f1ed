// Auto Mix, continuous play and the housekeeping tick on the real window, in virtual time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

class AutoMix : public DeckTest {
 protected:
  // A small 8 kHz 8-bit mono track of `ms` with a square wave in it, so long tracks stay small.
  std::string track(const std::string& name, std::uint32_t ms) {
    std::vector<std::uint8_t> bytes(std::size_t{ms} * 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i / 10) % 2 == 0 ? 0x40 : 0xC0;
    return wav(name, 8000, 1, 8, bytes);
  }
  // Runs virtual time in 10 ms steps until `done` holds, at most `limitMs`; returns the time
  // taken, or nothing when `done` never held.
  std::optional<std::uint64_t> runUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
    const std::uint64_t start = scheduler.elapsedMs();
    while (!done()) {
      if (scheduler.elapsedMs() - start >= limitMs) return std::nullopt;
      scheduler.advance(10);
    }
    return scheduler.elapsedMs() - start;
  }
  bool playing(char name) {
    const DeckRecord& d = deck(name);
    return d.channel != nullptr && d.channel->Playing();
  }
  void setAutoMix(bool on) {
    form->CheckBox2->setChecked(on);
    form->CheckBox2Click(form);
  }
};

TEST_F(AutoMix, AtTheCrossfadersMiddleTheOtherDeckComesInAtFullVolumeWithinTheMixTime) {
  const std::string next = track("a2.wav", 3000);
  add('A', track("a1.wav", 180000));
  add('A', next);
  addAndLoad('B', track("b1.wav", 20000));
  load('A');
  play('A');

  ASSERT_TRUE(runUntil([&] { return playing('B'); }, 181000));
  const std::int32_t positionAtHandOver = form->ChannelA->Position();
  EXPECT_GE(positionAtHandOver, 175000);
  EXPECT_LT(positionAtHandOver, 175000 + 100);
  EXPECT_EQ(form->ChannelB->Volume(), 0);
  EXPECT_TRUE(form->FadedOutA);

  // Deck A plays on at full volume to its end, then holds its next entry.
  TDSMixerChannel* outgoing = form->ChannelA;
  // The outgoing channel is freed soon after it stops, so it is asked only while it is the deck's.
  while (form->ChannelA == outgoing && outgoing->Playing()) {
    EXPECT_EQ(outgoing->Volume(), 0);
    scheduler.advance(50);
  }
  EXPECT_EQ(deckA().list->ItemIndex(), 1);
  ASSERT_NE(form->ChannelA, outgoing);
  EXPECT_EQ(form->ChannelA->FileName(), next);
  EXPECT_FALSE(form->ChannelA->Playing());
  EXPECT_EQ(form->Label1->text(), "00:00");
  EXPECT_EQ(form->Label3->text(), "00:00");
  EXPECT_FALSE(form->Timer1.Enabled());
  EXPECT_TRUE(playing('B'));
}

TEST_F(AutoMix, LeftOfTheMiddleTheOutgoingDeckFadesUntilItsEnd) {
  addAndLoad('A', track("a1.wav", 20000));
  addAndLoad('B', track("b1.wav", 20000));
  form->TrackBar18->setValue(5000);
  play('A');

  ASSERT_TRUE(runUntil([&] { return playing('B'); }, 21000));
  EXPECT_EQ(form->ChannelB->Volume(), -5000);
  TDSMixerChannel* outgoing = form->ChannelA;
  std::vector<std::int32_t> volumes;
  while (form->ChannelA == outgoing && outgoing->Playing()) {
    EXPECT_TRUE(outgoing->Fading());
    volumes.push_back(outgoing->Volume());
    scheduler.advance(500);
  }
  ASSERT_GE(volumes.size(), 8u);
  for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_LT(volumes[i], volumes[i - 1]);
  EXPECT_LT(volumes.back(), -1000);
}

TEST_F(AutoMix, AMixTimeOfZeroNeverStartsTheOtherDeck) {
  for (int click = 0; click < 51; ++click) form->SpinButton1DownClick(form);
  ASSERT_EQ(form->MixTime(), 0);
  add('A', track("a1.wav", 3000));
  add('A', track("a2.wav", 3000));
  addAndLoad('B', track("b1.wav", 3000));
  load('A');
  play('A');
  ASSERT_TRUE(runUntil([&] { return !playing('A'); }, 4000));
  EXPECT_FALSE(playing('B'));
  EXPECT_EQ(deckA().list->ItemIndex(), 1);
}

// With deck B's list empty the box reads "Continuo Play" and deck A plays its list round.
TEST_F(AutoMix, OneListEmptyPlaysTheOtherRoundWithoutAPause) {
  std::vector<std::string> paths;
  for (const char* name : {"a1.wav", "a2.wav", "a3.wav"}) {
    paths.push_back(track(name, 2000));
    add('A', paths.back());
  }
  deckA().list->SetItemIndex(2);
  load('A');
  play('A');
  scheduler.advance(500);
  EXPECT_EQ(form->CheckBox2->text(), "Continuo Play");

  TDSMixerChannel* last = form->ChannelA;
  ASSERT_TRUE(runUntil([&] { return form->ChannelA != last; }, 2500));
  EXPECT_EQ(deckA().list->ItemIndex(), 0);
  ASSERT_NE(form->ChannelA, nullptr);
  EXPECT_EQ(form->ChannelA->FileName(), paths[0]);
  EXPECT_TRUE(form->ChannelA->Playing());
  EXPECT_EQ(buttons(deckA()), "-pSF");
  ASSERT_TRUE(runUntil([&] { return deckA().list->ItemIndex() == 1; }, 2500));
  EXPECT_TRUE(playing('A'));
}

// In "Continuo Play" a next entry whose file is gone is told, and the deck plays the track it
// had again; when that one is gone too, the deck stops and waits.
TEST_F(AutoMix, AMissingNextEntryIsToldAndTheOldTrackPlaysAgainWhileItIsThere) {
  for (const bool oldTrackThere : {true, false}) {
    SCOPED_TRACE(oldTrackThere ? "old track there" : "old track gone");
    deckA().list->Clear();
    deckA().paths->Clear();
    platform.calls.clear();
    const std::string first = track(oldTrackThere ? "there.wav" : "gone.wav", 2000);
    add('A', first);
    add('A', dir.File("missing.wav"));
    deckA().list->SetItemIndex(0);
    load('A');
    play('A');
    TDSMixerChannel* old = form->ChannelA;
    if (!oldTrackThere) std::filesystem::remove(first);
    // The stop and the play again come in one event.
    ASSERT_TRUE(runUntil([&] { return deckA().list->ItemIndex() == 1; }, 2500));
    EXPECT_THAT(platform.calls, testing::Contains("message: Arquivo ->" + dir.File("missing.wav") +
                                                  " - Não Localizado !!"));
    EXPECT_EQ(form->ChannelA, old);
    EXPECT_EQ(old->Playing(), oldTrackThere);
    EXPECT_EQ(form->Timer1.Enabled(), oldTrackThere);
    EXPECT_EQ(buttons(deckA()), oldTrackThere ? "-pSF" : "P---");
    stop('A');
  }
}

TEST_F(AutoMix, UncheckedTheListMovesOnButNothingStarts) {
  add('A', track("a1.wav", 2000));
  add('A', track("a2.wav", 2000));
  setAutoMix(false);
  EXPECT_TRUE(form->checkLoop->isEnabled());
  EXPECT_TRUE(form->CheckBox1->isEnabled());
  EXPECT_FALSE(form->SpinButton1->isEnabled());
  EXPECT_FALSE(form->MaskEdit1->isEnabled());
  load('A');
  play('A');
  ASSERT_TRUE(runUntil([&] { return !playing('A'); }, 2500));
  scheduler.advance(1000);
  EXPECT_EQ(deckA().list->ItemIndex(), 1);
  EXPECT_EQ(form->ChannelA->FileName(), deckA().paths->Path(1));
  EXPECT_FALSE(playing('A'));
  EXPECT_EQ(buttons(deckA()), "P---");
}

TEST_F(AutoMix, CheckingTheBoxLocksTheLoopsAndLoadsBothDecks) {
  add('A', track("a1.wav", 2000));
  add('B', track("b1.wav", 2000));
  setAutoMix(false);
  ASSERT_EQ(form->ChannelA, nullptr);
  setAutoMix(true);
  EXPECT_FALSE(form->checkLoop->isEnabled());
  EXPECT_FALSE(form->CheckBox1->isEnabled());
  EXPECT_TRUE(form->SpinButton1->isEnabled());
  EXPECT_TRUE(form->MaskEdit1->isEnabled());
  ASSERT_NE(form->ChannelA, nullptr);
  ASSERT_NE(form->ChannelB, nullptr);
  EXPECT_EQ(buttons(deckA()), "P---");
  EXPECT_EQ(buttons(deckB()), "P---");
}

// The Stop button turns the deck timer off first, so the list stays; a fade out that runs its
// course ends the track as if it had played out, and the list moves on.
TEST_F(AutoMix, StopKeepsTheListWhereItIsAndFadeOutMovesItOn) {
  const struct {
    bool fade;
    int index;
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fade ? "fade out" : "stop");
    deckA().list->Clear();
    deckA().paths->Clear();
    add('A', track("a1.wav", 20000));
    add('A', track("a2.wav", 20000));
    if (deckB().list->Count() == 0) addAndLoad('B', track("b1.wav", 20000));
    deckA().list->SetItemIndex(0);
    load('A');
    play('A');
    scheduler.advance(1000);
    c.fade ? fadeOut('A') : stop('A');
    scheduler.advance(6000);
    EXPECT_FALSE(playing('A'));
    EXPECT_EQ(deckA().list->ItemIndex(), c.index);
    EXPECT_FALSE(playing('B'));
  }
}

TEST_F(AutoMix, EmptyingAPlayingDecksListLetsTheTrackPlayOut) {
  addAndLoad('A', track("a1.wav", 3000));
  play('A');
  scheduler.advance(500);
  form->BitBtn17Click(form);
  scheduler.advance(500);
  EXPECT_TRUE(playing('A'));
  EXPECT_TRUE(form->ChannelA->FileName().empty());
  EXPECT_FALSE(form->BitBtn2->isEnabled());
  EXPECT_EQ(form->Label2->text(), "Música:");
  for (QWidget* control :
       {static_cast<QWidget*>(form->BitBtn17), static_cast<QWidget*>(form->BitBtn18),
        static_cast<QWidget*>(form->SpeedButton1)}) {
    EXPECT_FALSE(control->isEnabled());
  }

  ASSERT_TRUE(runUntil([&] { return !playing('A'); }, 3000));
  scheduler.advance(500);
  EXPECT_FALSE(form->BitBtn2->isEnabled());
  EXPECT_EQ(buttons(deckA()), "----");
  for (QWidget* control :
       {static_cast<QWidget*>(form->BitBtn17), static_cast<QWidget*>(form->BitBtn18),
        static_cast<QWidget*>(form->SpeedButton1)}) {
    EXPECT_TRUE(control->isEnabled());
  }
}

TEST_F(AutoMix, TheMixTimeFieldStepsByAHundredWithinItsRange) {
  const struct {
    const char* from;
    bool up;
    int clicks;
    const char* to;
  } walks[] = {
      {"9900", true, 1, "10000"}, {"10000", true, 1, "10000"}, {"0", false, 1, "0"},
      {"5000", false, 3, "4700"}, {"", true, 1, "200"},        {"  ", false, 1, "0"},
  };
  for (const auto& walk : walks) {
    SCOPED_TRACE(walk.from);
    form->MaskEdit1->setText(QString::fromLatin1(walk.from));
    for (int click = 0; click < walk.clicks; ++click) {
      walk.up ? form->SpinButton1UpClick(form) : form->SpinButton1DownClick(form);
    }
    EXPECT_EQ(form->MaskEdit1->text(), walk.to);
  }
}

TEST_F(AutoMix, TheHousekeepingTickShowsCaptionVolumesAndClock) {
  EXPECT_EQ(form->MaskEdit1->text(), "5000");
  EXPECT_TRUE(form->CheckBox2->isChecked());
  scheduler.advance(500);
  EXPECT_EQ(form->CheckBox2->text(), "Continuo Play");
  addAndLoad('A', track("a1.wav", 2000));
  addAndLoad('B', track("b1.wav", 2000));
  platform.now = {7, 5, 9};
  scheduler.advance(500);
  EXPECT_EQ(form->CheckBox2->text(), "Auto Mix");
  EXPECT_TRUE(form->CheckBox2->isChecked());
  EXPECT_EQ(form->Panel10->Caption(), "07:05:09");

  const struct {
    std::int32_t volume;
    int bar;
  } volumes[] = {{0, 100}, {-2550, 75}, {-5000, 50}, {-10000, 0}};
  for (const auto& v : volumes) {
    SCOPED_TRACE(v.volume);
    form->ChannelA->SetVolume(v.volume);
    form->ChannelB->SetVolume(v.volume);
    scheduler.advance(500);
    EXPECT_EQ(form->ProgressBar5->Position(), v.bar);
    EXPECT_EQ(form->ProgressBar6->Position(), v.bar);
  }
}

// Neither the Fade out button (on deck A) nor the outgoing deck's Auto Mix fade (deck B's, with
// the crossfader right of the middle, where it keeps fading) ever makes a deck louder: a deck
// already quieter than the fade's end, -5000, stays where it is to the end of the fade or track.
struct FadeCase {
  const char* name;
  bool fadeOutButton;
  std::int32_t volume;
};

class FadeNeverLouder : public AutoMix, public testing::WithParamInterface<FadeCase> {};

INSTANTIATE_TEST_SUITE_P(Fades, FadeNeverLouder,
                         testing::Values(FadeCase{"FadeOutQuieterThanItsEnd", true, -7000},
                                         FadeCase{"FadeOutLouderThanItsEnd", true, -2000},
                                         FadeCase{"AutoMixQuieterThanItsEnd", false, -8000},
                                         FadeCase{"AutoMixLouderThanItsEnd", false, -2000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FadeNeverLouder, TheDeckOnlyGetsQuieter) {
  const FadeCase& c = GetParam();
  const char name = c.fadeOutButton ? 'A' : 'B';
  if (c.fadeOutButton) {
    addAndLoad('A', track("a1.wav", 20000));
  } else {
    addAndLoad('A', track("a1.wav", 20000));
    addAndLoad('B', track("b1.wav", 8000));
    form->TrackBar18->setValue(15000);
  }
  const DeckRecord& d = deck(name);
  play(name);
  scheduler.advance(100);
  // The deck's own volume slider: its channel gets -10000 minus the position.
  d.volume->setValue(-10000 - c.volume);
  ASSERT_EQ(d.channel->Volume(), c.volume);
  if (c.fadeOutButton) fadeOut('A');

  TDSMixerChannel* outgoing = d.channel;
  std::vector<std::int32_t> volumes;
  while (d.channel == outgoing && outgoing->Playing()) {
    volumes.push_back(outgoing->Volume());
    scheduler.advance(100);
  }
  // The fade out runs its 5 s; the outgoing deck plays to its end.
  ASSERT_GE(volumes.size(), c.fadeOutButton ? 49u : 78u);
  EXPECT_TRUE(c.fadeOutButton || playing('A'));
  for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
  if (c.volume <= -5000) {
    EXPECT_EQ(volumes.back(), c.volume);
  } else {
    EXPECT_LT(volumes.back(), c.volume - 1000);
  }
}

}  // namespace
}  // namespace turnova
