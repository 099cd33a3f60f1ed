// Decks A and B on the real window, in virtual time: loading, the transport buttons, the
// channel controls and the deck's side of the stop and end-of-fade events.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

// Drives one deck at a time through the fixture's helpers, menu items and slider widgets, and runs
// each test once for deck A and once for deck B, picked by the char parameter. A test takes the
// deck's record once, writes short tone files, loads and plays them, and lets playback, timers and
// stop events happen by advancing the scheduler. It then compares the channel, the widgets, the
// list and what the platform recorded. A load can replace the channel, so tests read it again
// through the record instead of keeping a pointer, except to tell an old channel from a new one.
class DeckTransport : public DeckTest, public testing::WithParamInterface<char> {
 protected:
  // The deck on its own: a track that ends leaves the deck waiting with the list's next entry.
  void turnAutoMixOff() {
    // The box takes its new state before the click handler is called, the order a real click
    // gives.
    form->CheckBox2->setChecked(false);
    form->CheckBox2Click(form);
  }
};

// The generator's string of one character gives each instance the deck's letter as its suffix, so
// a failure shows which deck broke.
INSTANTIATE_TEST_SUITE_P(Decks, DeckTransport, testing::Values('A', 'B'),
                         [](const auto& info) { return std::string(1, info.param); });

TEST_P(DeckTransport, LoadingShowsTheTrackAndLeavesTheDeckLoaded) {
  const DeckRecord& d = deck(GetParam());
  const std::string path = tone("first song.wav", 2500);
  addAndLoad(GetParam(), path);

  ASSERT_NE(d.channel, nullptr);
  EXPECT_EQ(d.channel->FileName(), path);
  EXPECT_FALSE(d.channel->Playing());
  EXPECT_EQ(d.paths->ItemIndex(), 0);
  // The slider counts milliseconds while the label shows whole seconds rounded down: 2500 ms gives
  // a maximum of 2500 and a text of 00:02.
  EXPECT_EQ(d.position->Max(), 2500);
  EXPECT_EQ(d.total->text(), "00:02");
  EXPECT_EQ(d.time->text(), "00:00");
  EXPECT_EQ(d.frequencyLabel->text(), "00000");
  EXPECT_EQ(d.trackName->text(), "first song.wav");
  EXPECT_EQ(d.list->toolTip().toStdString(), path);
  for (TrackBar* slider : {d.volume, d.frequency, d.pan, d.position}) {
    EXPECT_TRUE(slider->isEnabled());
  }
  EXPECT_EQ(buttons(d), "P---");
  EXPECT_FALSE(d.timer.Enabled());
  for (const auto& column : d.graph)
    EXPECT_EQ(column, (std::array<std::uint8_t, 4>{128, 128, 128, 128}));
  // Opening the output waits for the first Play.
  EXPECT_EQ(d.mixer->Output(), nullptr);
  EXPECT_TRUE(platform.calls.empty());
}

TEST_P(DeckTransport, AMissingFileShowsTheDecksOwnMessageAndKeepsTheLoadedTrack) {
  const DeckRecord& d = deck(GetParam());
  const std::string present = tone("present.wav", 1000);
  addAndLoad(GetParam(), present);
  const std::string missing = dir.File("gone.wav");
  addAndLoad(GetParam(), missing);

  // Deck A's message names the path and deck B's does not. The whole call list is compared below,
  // so the beep must come before the message and nothing else may be called.
  const std::string expected = GetParam() == 'A' ? "Arquivo ->" + missing + " - Não Localizado !!"
                                                 : "Arquivo Selecionado não localizado !!!";
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"beep", "message: " + expected}));
  // A failed load leaves the deck in a mixed state: Play is off and the selection has moved to the
  // missing entry, yet the channel and the track name still belong to the earlier file.
  EXPECT_FALSE(d.play->isEnabled());
  ASSERT_NE(d.channel, nullptr);
  EXPECT_EQ(d.channel->FileName(), present);
  EXPECT_EQ(d.trackName->text(), "present.wav");
  EXPECT_EQ(d.paths->ItemIndex(), 1);
  // One channel on the mixer means the failed load left no half-made second one behind.
  EXPECT_EQ(d.mixer->Channels().size(), 1u);
}

// The file exists but holds no bytes, so the failure comes from opening it and not from looking
// for it. It reaches the platform's errors instead of a message box, and Play stays enabled,
// unlike after a missing file.
TEST_P(DeckTransport, AFileTheReaderRefusesIsShownAndTheDeckKeepsItsTrack) {
  const DeckRecord& d = deck(GetParam());
  const std::string good = tone("good.wav", 1000);
  addAndLoad(GetParam(), good);
  const std::string empty = dir.File("empty.wav");
  test::WriteBytes(empty, {});
  add(GetParam(), empty);
  d.list->SetItemIndex(1);
  fire(d.list->OnClick, d.list);

  ASSERT_EQ(platform.errors.size(), 1u);
  // Searching backwards from index 0 can match only at the very start, so this tests for a prefix;
  // the rest of the text is left open.
  EXPECT_EQ(platform.errors[0].rfind("DirectShow call failed: ", 0), 0u) << platform.errors[0];
  EXPECT_EQ(d.channel->FileName(), good);
  EXPECT_EQ(d.trackName->text(), "good.wav");
  EXPECT_TRUE(d.play->isEnabled());
}

TEST_P(DeckTransport, AnEmptyListLoadsNothing) {
  const DeckRecord& d = deck(GetParam());
  load(GetParam());
  EXPECT_EQ(d.channel, nullptr);
  EXPECT_TRUE(platform.calls.empty());
}

TEST_P(DeckTransport, PlayRunsTheDeckWithTheCrossfaderVolumeAndItsFrequency) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("song.wav", 3000));
  // The crossfader is at full volume for both decks at 10000, and each deck loses level as the
  // slider moves to the other's side. Deck A at 15000 gets 10000 - 15000 = -5000, and deck B at
  // 5000 gets 5000 - 10000 = -5000.
  form->TrackBar18->SetPosition(GetParam() == 'A' ? 15000 : 5000);
  // Set beforehand so that the check below proves Play clears the flag, not that it was never set.
  d.fadedOut = true;
  play(GetParam());

  EXPECT_TRUE(d.channel->Playing());
  EXPECT_EQ(d.channel->Volume(), -5000);
  EXPECT_EQ(d.volumeGauge->Progress(), -5000);
  EXPECT_FALSE(d.fadedOut);
  EXPECT_EQ(d.defaultFrequency, 44100);
  EXPECT_EQ(d.frequency->Position(), 44100);
  EXPECT_TRUE(d.timer.Enabled());
  // The string has one place for each transport button, with a dash for one that is disabled. A
  // running deck offers everything but Play.
  EXPECT_EQ(buttons(d), "-pSF");
}

// The path is looked for again at Play, not just at load. The refusal is silent: no beep or
// message, and the deck stays as it was when loaded.
TEST_P(DeckTransport, PlayDoesNothingWhenTheFileWentAwayAfterLoading) {
  const DeckRecord& d = deck(GetParam());
  const std::string path = tone("song.wav", 1000);
  addAndLoad(GetParam(), path);
  std::filesystem::remove(path);
  play(GetParam());
  EXPECT_FALSE(d.channel->Playing());
  EXPECT_FALSE(d.timer.Enabled());
  EXPECT_EQ(buttons(d), "P---");
  EXPECT_TRUE(platform.calls.empty());
}

// A click in the list while the deck is running, paused or fading out loads nothing.
TEST_P(DeckTransport, AClickInTheListNeverReplacesATrackThatIsPlaying) {
  const DeckRecord& d = deck(GetParam());
  const std::string first = tone("first.wav", 8000);
  addAndLoad(GetParam(), first);
  add(GetParam(), tone("second.wav", 8000));
  // The empty lambda is the plain running case; the other two go on from there to paused and to
  // fading out.
  const std::function<void()> states[] = {[] {}, [&] { pause(GetParam()); },
                                          [&] { fadeOut(GetParam()); }};
  for (const auto& enter : states) {
    play(GetParam());
    enter();
    TDSMixerChannel* playing = d.channel;
    d.list->SetItemIndex(1);
    load(GetParam());
    EXPECT_EQ(d.channel, playing);
    EXPECT_EQ(d.channel->FileName(), first);
    // Playing() stays true for a paused channel too, so code that needs to know whether sound is
    // running must also ask Paused().
    EXPECT_TRUE(d.channel->Playing());
    // Stopping and going back to entry 0 gives the next round the same start. No virtual time
    // passes in the loop, so no track can end or finish its fade by itself.
    stop(GetParam());
    d.list->SetItemIndex(0);
  }
}

TEST_P(DeckTransport, PauseTwiceResumesThroughPlay) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("song.wav", 5000));
  play(GetParam());
  scheduler.advance(1000);
  pause(GetParam());
  EXPECT_TRUE(d.channel->Paused());
  EXPECT_FALSE(d.timer.Enabled());
  EXPECT_EQ(buttons(d), "-p--");

  // Play re-applies the crossfader and re-reads the frequency.
  form->TrackBar18->SetPosition(GetParam() == 'A' ? 12000 : 8000);
  // Zeroed so that only a fresh reading from the channel can bring 44100 back. The crossfader was
  // moved for the same reason: 10000 - 12000 for deck A and 8000 - 10000 for deck B both give
  // -2000.
  d.defaultFrequency = 0;
  pause(GetParam());
  EXPECT_TRUE(d.channel->Playing());
  EXPECT_FALSE(d.channel->Paused());
  EXPECT_EQ(d.channel->Volume(), -2000);
  EXPECT_EQ(d.defaultFrequency, 44100);
  EXPECT_TRUE(d.timer.Enabled());
  EXPECT_EQ(buttons(d), "-pSF");
}

TEST_P(DeckTransport, StopResetsTheMonitorAndLeavesTheListWhereItWas) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("song.wav", 5000));
  add(GetParam(), tone("next.wav", 1000));
  // A second entry is there to move on to, so the index check after the stop can tell a stop by
  // hand, which stays on entry 0, from a track's end, which advances.
  d.list->SetItemIndex(0);
  play(GetParam());
  scheduler.advance(1500);
  // The display must have moved before the stop, or the zeros checked afterwards would prove
  // nothing.
  ASSERT_NE(d.time->text(), "00:00");
  ASSERT_GT(d.levelMeter->Position(), 0);
  stop(GetParam());

  EXPECT_FALSE(d.channel->Playing());
  EXPECT_EQ(d.channel->Position(), 0);
  for (const auto& column : d.graph)
    EXPECT_EQ(column, (std::array<std::uint8_t, 4>{128, 128, 128, 128}));
  EXPECT_EQ(d.positionBar->Position(), 0);
  EXPECT_EQ(d.levelMeter->Position(), 0);
  EXPECT_EQ(d.time->text(), "00:00");
  EXPECT_EQ(d.total->text(), "00:00");
  EXPECT_EQ(d.frequencyLabel->text(), "00000");
  EXPECT_EQ(d.position->Position(), 0);
  EXPECT_EQ(d.list->ItemIndex(), 0);
  EXPECT_EQ(d.channel->FileName(), d.paths->Path(0));
  EXPECT_FALSE(d.timer.Enabled());
  EXPECT_EQ(buttons(d), "P---");
}

// The fade covers 5000 hundredths of a decibel in 5000 ms, one for each millisecond: -2500 after
// 2500 ms and -4850 after 4850 ms. The last 250 ms pass the end at 5000. The track lasts 20
// seconds, so its own end cannot be what stops the deck.
TEST_P(DeckTransport, FadeOutFallsToMinus50dBOverFiveSecondsThenStopsTheDeck) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("long.wav", 20000));
  turnAutoMixOff();
  form->TrackBar18->SetPosition(10000);
  play(GetParam());
  ASSERT_EQ(d.channel->Volume(), 0);
  fadeOut(GetParam());
  EXPECT_TRUE(d.fadedOut);
  EXPECT_TRUE(d.timer.Enabled());
  EXPECT_EQ(buttons(d), "P-S-");

  scheduler.advance(2500);
  EXPECT_NEAR(d.channel->Volume(), -2500, 100);
  scheduler.advance(2350);
  EXPECT_NEAR(d.channel->Volume(), -4850, 100);
  EXPECT_TRUE(d.channel->Playing());
  // Kept just to be compared with the channel loaded after the fade; it is not followed once the
  // stop has replaced it.
  TDSMixerChannel* faded = d.channel;
  scheduler.advance(250);
  // The stop came by itself with the deck running: the list's entry is loaded afresh, and the
  // faded-out flag clears the display.
  EXPECT_NE(d.channel, faded);
  EXPECT_FALSE(d.channel->Playing());
  EXPECT_FALSE(d.timer.Enabled());
  EXPECT_EQ(buttons(d), "P---");
  EXPECT_EQ(d.time->text(), "00:00");
  EXPECT_EQ(d.total->text(), "00:00");
  EXPECT_EQ(d.levelMeter->Position(), 0);
  EXPECT_TRUE(platform.errors.empty());
}

// The 1200 ms track ends inside the 1500 ms advance. Unlike after a fade-out, the total is not
// cleared but shows the newly loaded entry: 2400 ms gives 00:02.
TEST_P(DeckTransport, TheEndOfTheFileStopsTheDeckWithTheNextEntryLoaded) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("short.wav", 1200));
  add(GetParam(), tone("next.wav", 2400));
  turnAutoMixOff();
  play(GetParam());
  scheduler.advance(1500);
  EXPECT_FALSE(d.channel->Playing());
  EXPECT_EQ(d.channel->FileName(), dir.File("next.wav"));
  EXPECT_FALSE(d.timer.Enabled());
  EXPECT_EQ(buttons(d), "P---");
  EXPECT_EQ(d.positionBar->Position(), 0);
  EXPECT_EQ(d.time->text(), "00:00");
  EXPECT_EQ(d.total->text(), "00:02");
}

TEST_P(DeckTransport, VolumeSliderFromTopToBottomGoesFromFullToSilence) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("song.wav", 1000));
  const struct {
    int slider;
    int volume;
  } cases[] = {{-10000, 0}, {0, -10000}, {-3000, -7000}};
  form->show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slider);
    // A Qt slider reports a change only when its value differs, so each case starts from some
    // other value; otherwise setting the tested one might run no handler.
    d.volume->setValue(c.slider == -10000 ? -9999 : -10000);  // a user move to start from
    d.volume->setValue(c.slider);
    EXPECT_EQ(d.channel->Volume(), c.volume);
    EXPECT_EQ(d.volume->SelStart(), c.slider);
    EXPECT_EQ(d.volume->SelEnd(), 0);
  }
}

TEST_P(DeckTransport, BalanceAndFrequencySlidersDriveThePlayingChannel) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("song.wav", 4000));
  play(GetParam());
  d.frequency->setValue(22050);
  EXPECT_EQ(d.channel->Frequency(), 22050u);
  // The right side 40 dB down.
  d.pan->setValue(-4000);
  // The recording is counted in bytes and a sample takes two, so halving gives the sample index
  // from which to listen, past what was recorded before the balance moved.
  const std::size_t from = sound.Recordings().back().bytes.size() / 2;
  scheduler.advance(500);
  const std::vector<std::int16_t> after = heardSince(sound.Recordings().back(), from);
  const double left = peak(after, 0);
  // The left side must be loud for the ratio to mean anything. 40 dB down is a factor of
  // 10^(-40/20) = 0.01, the value expected below.
  ASSERT_GT(left, 0.4 * 32767);
  EXPECT_NEAR(peak(after, 1) / left, 0.01, 0.002);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_P(DeckTransport, DefaultFrequencyRestoresThePlayFrequencyAndBeforeAnyPlayOnlyMovesTheSlider) {
  const DeckRecord& d = deck(GetParam());
  // The numbering runs against the letters: deck A owns the item ending in 2 and deck B the one
  // ending in 1.
  MenuItem* item = GetParam() == 'A' ? form->FrequenciaPadro2 : form->FrequenciaPadro1;
  addAndLoad(GetParam(), tone("song.wav", 4000));
  d.frequency->SetPosition(30000);
  item->trigger();
  // The default is filled in by Play, so before that it is 0. The slider then comes to rest at
  // 100, while the channel's own frequency stays 0 and no error is raised.
  EXPECT_EQ(d.defaultFrequency, 0);
  EXPECT_EQ(d.frequency->Position(), 100);
  EXPECT_EQ(d.channel->Frequency(), 0u);
  EXPECT_TRUE(platform.errors.empty());

  play(GetParam());
  d.frequency->setValue(30000);
  ASSERT_EQ(d.channel->Frequency(), 30000u);
  item->trigger();
  EXPECT_EQ(d.channel->Frequency(), 44100u);
  EXPECT_EQ(d.frequency->Position(), 44100);
}

TEST_P(DeckTransport, KeyLockStaysWithTheDeckForEveryTrackItLoads) {
  const DeckRecord& d = deck(GetParam());
  PopupMenu* menu = GetParam() == 'A' ? form->PopupMenu3 : form->PopupMenu2;
  // "Frequencia Padrão", "Manter tom", "Qualidade alta", then "Equalizador...", "Sincronizar"
  // and "Tocar na batida".
  ASSERT_EQ(menu->Count(), 6);
  MenuItem* item = menu->Item(1);
  EXPECT_EQ(item->text(), "Manter tom");
  ASSERT_EQ(item, d.keyLock);
  EXPECT_TRUE(item->isCheckable());

  // Ticked while the deck has no channel, so the first track can get the lock only from what the
  // deck remembers at load.
  item->trigger();
  addAndLoad(GetParam(), tone("first.wav", 4000));
  EXPECT_TRUE(d.channel->KeyLock());
  play(GetParam());
  scheduler.advance(500);
  item->trigger();
  EXPECT_FALSE(d.channel->KeyLock());
  item->trigger();
  addAndLoad(GetParam(), tone("second.wav", 4000));
  EXPECT_TRUE(d.channel->KeyLock());
  EXPECT_TRUE(platform.errors.empty());
}

TEST_P(DeckTransport, HighQualityKeyLockTakesTheFinerEngineForEveryTrackTheDeckLoads) {
  const DeckRecord& d = deck(GetParam());
  PopupMenu* menu = GetParam() == 'A' ? form->PopupMenu3 : form->PopupMenu2;
  ASSERT_EQ(menu->Count(), 6);
  MenuItem* item = menu->Item(2);
  EXPECT_EQ(item->text(), "Qualidade alta");
  ASSERT_EQ(item, d.keyLockQuality);
  EXPECT_TRUE(item->isCheckable());

  addAndLoad(GetParam(), tone("first.wav", 4000));
  EXPECT_EQ(d.channel->GetKeyLockEngine(), KeyLockEngine::kFaster);
  item->trigger();
  // The engine choice reaches the loaded channel at once, with no reload and with key lock still
  // off.
  EXPECT_EQ(d.channel->GetKeyLockEngine(), KeyLockEngine::kFiner);
  // Ticked before key lock is: the lock, once on, runs on the finer engine.
  d.keyLock->trigger();
  EXPECT_TRUE(d.channel->KeyLock());
  EXPECT_EQ(d.channel->GetKeyLockEngine(), KeyLockEngine::kFiner);
  addAndLoad(GetParam(), tone("second.wav", 4000));
  EXPECT_TRUE(d.channel->KeyLock());
  EXPECT_EQ(d.channel->GetKeyLockEngine(), KeyLockEngine::kFiner);
  play(GetParam());
  scheduler.advance(500);
  item->trigger();
  EXPECT_EQ(d.channel->GetKeyLockEngine(), KeyLockEngine::kFaster);
  // The two settings are independent: going back to the faster engine in mid-play leaves the lock
  // on.
  EXPECT_TRUE(d.channel->KeyLock());
  addAndLoad(GetParam(), tone("third.wav", 4000));
  EXPECT_EQ(d.channel->GetKeyLockEngine(), KeyLockEngine::kFaster);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_P(DeckTransport, TheLoopBoxWithoutATrackUnchecksItselfAndIsNotGivenToANewTrack) {
  const DeckRecord& d = deck(GetParam());
  // A disabled widget ignores clicks, so the box is enabled by hand to let the click reach its
  // handler with no track loaded.
  d.loop->setEnabled(true);
  form->show();
  // The point lies near the left edge, on the check mark, because a click in the middle of a wide
  // box may miss the part that reacts.
  QTest::mouseClick(d.loop, Qt::LeftButton, {}, QPoint(6, d.loop->height() / 2));
  EXPECT_FALSE(d.loop->Checked());

  addAndLoad(GetParam(), tone("song.wav", 1000));
  QTest::mouseClick(d.loop, Qt::LeftButton, {}, QPoint(6, d.loop->height() / 2));
  ASSERT_TRUE(d.loop->Checked());
  EXPECT_TRUE(d.channel->Loop());
  addAndLoad(GetParam(), tone("other.wav", 1000));
  // After a load the tick and the channel may differ: the box keeps its tick, but the new channel
  // starts without looping.
  EXPECT_TRUE(d.loop->Checked());
  EXPECT_FALSE(d.channel->Loop());
}

TEST_P(DeckTransport, TheTimeLabelSwitchesBetweenElapsedAndRemaining) {
  const DeckRecord& d = deck(GetParam());
  form->show();
  std::vector<int> modes;
  for (int click = 0; click < 3; ++click) {
    QTest::mouseClick(d.time, Qt::LeftButton);
    modes.push_back(d.timeMode);
  }
  // The first click already gives 2, so the deck does not start in that mode; after that the
  // clicks alternate between 1 and 2.
  EXPECT_EQ(modes, (std::vector<int>{2, 1, 2}));
}

TEST_P(DeckTransport, ADoubleClickPlaysALoadedDeckAndLeavesAPlayingOneAlone) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("song.wav", 5000));
  fire(d.list->OnDblClick, d.list);
  ASSERT_TRUE(d.channel->Playing());
  scheduler.advance(1000);
  const std::int32_t before = d.channel->Position();
  fire(d.list->OnDblClick, d.list);
  EXPECT_TRUE(d.channel->Playing());
  // No virtual time passes between the two readings, so an equal position shows that the second
  // double-click neither restarted the track nor moved it.
  EXPECT_EQ(d.channel->Position(), before);
  EXPECT_EQ(buttons(d), "-pSF");
}

TEST_P(DeckTransport, MovingThePositionSliderSeeksOnlyAPlayingOrPausedDeck) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("song.wav", 10000));
  add(GetParam(), tone("next.wav", 1000));
  d.list->SetItemIndex(0);
  form->show();

  // Loaded, not playing: nothing happens.
  d.position->setValue(4000);
  EXPECT_FALSE(d.channel->Playing());
  EXPECT_EQ(d.channel->Position(), 0);

  play(GetParam());
  scheduler.advance(500);
  pause(GetParam());
  // A seek on a paused deck also resumes it: the channel plays on from 6000, and the timer and
  // buttons return to their running state.
  d.position->setValue(6000);
  EXPECT_TRUE(d.channel->Playing());
  EXPECT_FALSE(d.channel->Paused());
  EXPECT_EQ(d.channel->Position(), 6000);
  EXPECT_TRUE(d.timer.Enabled());
  EXPECT_TRUE(form->Timer3.Enabled());
  EXPECT_EQ(buttons(d), "-pSF");
  // The stop the seek raised did not reset the deck or move its list.
  EXPECT_EQ(d.list->ItemIndex(), 0);
  EXPECT_EQ(d.channel->FileName(), d.paths->Path(0));
  scheduler.advance(1000);
  EXPECT_NEAR(d.channel->Position(), 7000, 60);
  EXPECT_TRUE(platform.errors.empty());
}

// The slider with the input focus, as when the user drags it or seeks with the keys: the seek
// plays on, and the track's end, reached while the slider still has the focus, moves the list on.
TEST_P(DeckTransport, ASeekByKeyboardOnTheFocusedSliderKeepsPlayingAndItsEndStillMovesTheList) {
  const DeckRecord& d = deck(GetParam());
  addAndLoad(GetParam(), tone("song.wav", 10000));
  add(GetParam(), tone("next.wav", 1000));
  d.list->SetItemIndex(0);
  turnAutoMixOff();
  form->show();
  // Qt gives a widget the input focus only in the active window, so this must come before
  // setFocus.
  QApplication::setActiveWindow(form);
  play(GetParam());
  scheduler.advance(100);
  d.position->setFocus();
  ASSERT_TRUE(d.position->hasFocus());
  QTest::keyClick(d.position, Qt::Key_PageDown);
  EXPECT_TRUE(d.channel->Playing());
  EXPECT_EQ(buttons(d), "-pSF");
  EXPECT_EQ(d.list->ItemIndex(), 0);

  // Ten more seconds cover the whole length of the track, so its end is reached wherever the key
  // put the position.
  scheduler.advance(10000);
  EXPECT_TRUE(d.position->hasFocus());
  EXPECT_EQ(d.list->ItemIndex(), 1);
  EXPECT_FALSE(d.channel->Playing());
  EXPECT_EQ(buttons(d), "P---");
  EXPECT_FALSE(d.timer.Enabled());
}

TEST_P(DeckTransport, FiveHundredLoadsLeaveOneChannelAndOneOpenFile) {
  const DeckRecord& d = deck(GetParam());
  const std::string first = tone("first.wav", 300);
  const std::string second = tone("second.wav", 300);
  add(GetParam(), first);
  add(GetParam(), second);
  // Counts this process's descriptors that point at either track, using Linux's /proc. A link that
  // can no longer be read is skipped through the error code, since a descriptor may close while
  // the directory is being walked.
  auto openFiles = [&] {
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(fd.path(), error);
      if (!error && (target == first || target == second)) ++count;
    }
    return count;
  };
  for (int i = 0; i < 500; ++i) {
    d.list->SetItemIndex(i % 2);
    load(GetParam());
    // Every other load plays its track to the end, as a deck does in a long evening.
    if (i % 2 == 0) {
      play(GetParam());
      // 400 ms is enough for a 300 ms track to reach its end and for the deck's stop handling to
      // run.
      scheduler.advance(400);
    }
    // Advancing by zero lets work that is already due run without moving the clock.
    scheduler.advance(0);
  }
  EXPECT_EQ(d.mixer->Channels().size(), 1u);
  EXPECT_EQ(d.mixer->Channels().front(), d.channel);
  // The one file left open belongs to the channel still loaded; a higher count would mean that
  // replaced channels kept theirs.
  EXPECT_EQ(openFiles(), 1);
  EXPECT_TRUE(platform.errors.empty());
}

}  // namespace
}  // namespace turnova
