// The preview player under the catalog: Play, Pause, Stop and Fade out of a catalog song on its
// own mixer, its time displays and level meter, the grid's menu and double click.

#include <gtest/gtest.h>

#include "tests/ui/preview_fixture.h"

namespace turnova {
namespace {

using PreviewPlayer = PreviewTest;

TEST_F(PreviewPlayer, AOneEntryCatalogPlaysPausesResumesWhereItHaltedAndStops) {
  tone("only.wav", 5000);
  // The tone has to be on disk before the folder is captured.
  capture();
  ASSERT_EQ(buttons(), "P---");
  play();
  ASSERT_NE(form->PreviewChannel, nullptr);
  // The reference is kept across pause and stop, because the test ends by checking that the form
  // still holds this very channel.
  TDSMixerChannel& channel = *form->PreviewChannel;
  EXPECT_EQ(&channel.Mixer(), form->mixer_00.get());
  EXPECT_EQ(channel.FileName(), dir.File("only.wav"));
  EXPECT_TRUE(channel.Playing());
  // Volumes count hundredths of a decibel: 0 is full level, -5000 is -50 dB.
  EXPECT_EQ(channel.Volume(), 0);
  EXPECT_TRUE(form->Timer4.Enabled());
  EXPECT_EQ(form->CoolGauge1->MaxValue(), 100);
  EXPECT_EQ(buttons(), "-pSF");

  scheduler.advance(1000);
  pause();
  EXPECT_TRUE(channel.Paused());
  EXPECT_FALSE(form->Timer4.Enabled());
  EXPECT_EQ(buttons(), "-p--");
  const std::int32_t halted = channel.Position();
  scheduler.advance(1000);
  EXPECT_EQ(channel.Position(), halted);

  // The same button resumes a paused preview.
  pause();
  EXPECT_FALSE(channel.Paused());
  EXPECT_TRUE(form->Timer4.Enabled());
  EXPECT_EQ(buttons(), "-pSF");
  scheduler.advance(500);
  // Half a second after resuming, the position is the halted one plus 500 ms; the second spent
  // paused must not count.
  EXPECT_NEAR(channel.Position(), halted + 500, 60);

  // Disabled by hand, so that finding it enabled below proves that the stop did it.
  form->BitBtn13->setEnabled(false);
  stop();
  EXPECT_FALSE(channel.Playing());
  EXPECT_FALSE(form->Timer4.Enabled());
  EXPECT_EQ(buttons(), "P---");
  EXPECT_EQ(displays(), "00:00 00:00 00:00");
  EXPECT_EQ(form->CoolGauge1->Progress(), 0);
  EXPECT_TRUE(form->BitBtn13->isEnabled());
  // The stopped channel stays until the next Play replaces it.
  EXPECT_EQ(form->PreviewChannel, &channel);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(PreviewPlayer, FadeOutFallsToMinus50dBOverFiveSecondsThenStopsAndClearsTheDisplays) {
  tone("long.wav", 20000);
  capture();
  play();
  TDSMixerChannel& channel = *form->PreviewChannel;
  scheduler.advance(1000);
  // Without a time on show here, the zeros expected after the fade would prove nothing.
  ASSERT_NE(displays(), "00:00 00:00 00:00");
  fadeOut();
  EXPECT_EQ(buttons(), "--S-");
  EXPECT_TRUE(form->Timer4.Enabled());
  scheduler.advance(2500);
  // Half of the five seconds gives half of the fall: 5000 * 2500 / 5000 = 2500.
  EXPECT_NEAR(channel.Volume(), -2500, 100);
  EXPECT_TRUE(channel.Playing());
  // 2500 + 2600 = 5100 ms, just past the end of the fade, so its last step and the stop that
  // follows have run.
  scheduler.advance(2600);
  EXPECT_FALSE(channel.Playing());
  EXPECT_EQ(channel.Volume(), -5000);
  EXPECT_FALSE(form->Timer4.Enabled());
  EXPECT_EQ(buttons(), "P---");
  EXPECT_EQ(displays(), "00:00 00:00 00:00");
  EXPECT_EQ(form->CoolGauge1->Progress(), 0);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(PreviewPlayer, TheDisplaysShowTotalElapsedAndRemainingTimeAndASongOfThreeMinutesReads0259) {
  // 180,000 ms of 8 kHz 8-bit silence.
  wav("three minutes.wav", 8000, 1, 8, std::vector<std::uint8_t>(8000 * 180, 128));
  capture();
  play();
  scheduler.advance(50);
  EXPECT_EQ(form->Panel18->Caption(), "02:59");
  scheduler.advance(61000 - 50);
  const std::int32_t position = form->PreviewChannel->Position();
  ASSERT_GE(position, 60000);
  // The timer's handler is called directly, so that the displays are drawn from the position just
  // read and not from that of an earlier tick.
  form->Timer4Timer(nullptr);
  EXPECT_EQ(form->Panel19->Caption(), QString::fromStdString(time_text(position)));
  EXPECT_EQ(form->Panel19->Caption(), "01:00");
  EXPECT_EQ(form->Panel20->Caption(), QString::fromStdString(time_text(180000 - position)));
  // Elapsed 01:00 and remaining 01:58 add up to 02:58, not to the 02:59 shown as the total,
  // because each time is turned into text on its own.
  EXPECT_EQ(form->Panel20->Caption(), "01:58");
}

// The level meter reads the left channel of a stereo file and the only channel of a mono one:
// full-scale negative samples give 100, a high byte of 127 gives 99.
TEST_F(PreviewPlayer, TheLevelMeterFollowsTheLeftOrOnlyChannel) {
  const struct {
    const char* name;
    std::uint16_t channels;
    std::uint8_t left;  // high byte of every sample of the left (or only) channel
    std::uint8_t right;
    int level;
  } cases[] = {
      {"mono full scale negative", 1, 0x80, 0, 100},
      {"mono high byte 127", 1, 127, 0, 99},
      {"stereo full scale negative on the left", 2, 0x80, 0, 100},
      {"stereo high byte 127 on the left", 2, 127, 0x80, 99},
      {"stereo silent on the left", 2, 0, 0x80, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t frames = 44100 * 4;
    // Samples are 16-bit little-endian and the low bytes stay 0, so a high byte of 0x80 makes
    // -32768 and 127 makes 32512, which is 99.2% of 32768.
    std::vector<std::uint8_t> bytes(frames * 2 * c.channels);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
      // Stereo samples alternate left and right, and at / 2 is the sample's index: offset 4 is
      // sample 2, a left one, and offset 6 is sample 3, a right one.
      const bool left = c.channels == 1 || at / 2 % 2 == 0;
      bytes[at + 1] = left ? c.left : c.right;
    }
    // Each case starts from an empty folder, so the capture finds just this case's file.
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    wav("level.wav", 44100, c.channels, 16, bytes);
    capture();
    play();
    // No virtual time has passed since Play, so the handler is run by hand to read the meter.
    form->Timer4Timer(nullptr);
    EXPECT_EQ(form->CoolGauge1->Progress(), c.level);
    stop();
  }
}

TEST_F(PreviewPlayer, ADoubleClickOnAnotherRowStopsTheFirstPreviewPlaysTheSecondAndFreesTheFirst) {
  tone("a first.wav", 5000);
  tone("b second.wav", 5000);
  capture();
  std::vector<std::string> stopped;
  // The form's own handler is kept and called first in the wrapper below; replacing it outright
  // would leave the displays uncleared and the stop unhandled.
  const TDSMixer::TNotifyEvent onStop = form->mixer_00->OnStop;
  // What the displays show as the first preview's stop has been handled.
  form->mixer_00->OnStop = [&](TDSMixerChannel* channel) {
    onStop(channel);
    stopped.push_back(channel->FileName() + " " + displays());
  };
  // Row 0 is the header, so the two songs stand in rows 1 and 2.
  form->StringGrid1->SetRow(1);
  doubleClick();
  scheduler.advance(1000);
  ASSERT_NE(displays(), "00:00 00:00 00:00");
  form->StringGrid1->SetRow(2);
  doubleClick();

  EXPECT_EQ(stopped, std::vector<std::string>{dir.File("a first.wav") + " 00:00 00:00 00:00"});
  ASSERT_NE(form->PreviewChannel, nullptr);
  EXPECT_EQ(form->PreviewChannel->FileName(), dir.File("b second.wav"));
  EXPECT_TRUE(form->PreviewChannel->Playing());
  EXPECT_EQ(buttons(), "-pSF");
  // Advancing by 0 runs what is already due without moving the clock, which lets the first channel
  // be released before the mixer's list is checked.
  scheduler.advance(0);
  EXPECT_EQ(form->mixer_00->Channels(), std::vector<TDSMixerChannel*>{form->PreviewChannel});
  EXPECT_TRUE(platform.errors.empty());
}

// The menu's items follow the buttons as it opens (the separator is left alone), and each runs
// its button's handler.
TEST_F(PreviewPlayer, TheGridMenuFollowsTheButtonsThroughEveryState) {
  tone("song.wav", 20000);
  capture();
  // Each step starts from the state the one before it left, so the order matters; pause and resume
  // are the same item.
  const struct {
    const char* step;
    MenuItem* item;
    const char* buttons;
  } steps[] = {
      {"play", form->MenuItem6, "-pSF"},   {"pause", form->MenuItem7, "-p--"},
      {"resume", form->MenuItem7, "-pSF"}, {"fade out", form->Fadeout1, "--S-"},
      {"stop", form->MenuItem8, "P---"},
  };
  EXPECT_EQ(menu(), "P---");
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    fire(s.item->OnClick, s.item);
    EXPECT_EQ(buttons(), s.buttons);
    EXPECT_EQ(menu(), s.buttons);
    EXPECT_TRUE(form->N2->isEnabled());
  }
  // The stop handler leaves the menu as nothing-playing even before it is opened again.
  form->PopupMenu7->Item(0)->setEnabled(false);
  // Position 3 is the separator. The items are set to the opposite of the idle state, so that P---
  // at the end cannot be a leftover.
  for (int position : {1, 2, 4}) form->PopupMenu7->Item(position)->setEnabled(true);
  play();
  // The song lasts 20 s, so it runs out by itself and no button or menu item causes this stop.
  scheduler.advance(21000);
  EXPECT_EQ(buttons(), "P---");
  EXPECT_EQ(menuAsItIs(), "P---");
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(PreviewPlayer, PlayWithAnEmptyCatalogDoesNothing) {
  capture();  // an empty folder
  // Enabled by hand, so that the test does not depend on what the empty capture left; P--- below
  // then shows that neither call changed a button.
  form->BitBtn21->setEnabled(true);
  play();
  doubleClick();
  EXPECT_EQ(form->PreviewChannel, nullptr);
  EXPECT_EQ(buttons(), "P---");
  EXPECT_FALSE(form->Timer4.Enabled());
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(PreviewPlayer, AFileTheEngineCannotReadShowsItsMessageAndNothingStarts) {
  tone("a good.wav", 5000);
  // The file has a WAV name but no RIFF header, so the catalog lists it in row 2 and the failure
  // comes only at Play.
  test::WriteBytes(dir.File("b bad.wav"), {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
  capture();
  play();
  // Kept because the failing Play clears the form's pointer. It may be read only until advance(0)
  // below, after which the mixer holds no channel any more.
  TDSMixerChannel* earlier = form->PreviewChannel;
  form->StringGrid1->SetRow(2);
  fire(form->BitBtn21->OnClick, form->BitBtn21);

  ASSERT_EQ(platform.errors.size(), 1u);
  // rfind from position 0 can match only at the very start, so this is a prefix test that leaves
  // the rest of the message open.
  EXPECT_EQ(platform.errors.front().rfind("DirectShow call failed: ", 0), 0u)
      << platform.errors.front();
  EXPECT_EQ(form->PreviewChannel, nullptr);
  // The earlier preview stopped as the new one began; the buttons keep what its stop left.
  EXPECT_FALSE(earlier->Playing());
  EXPECT_EQ(buttons(), "P---");
  EXPECT_FALSE(form->Timer4.Enabled());
  scheduler.advance(0);
  EXPECT_TRUE(form->mixer_00->Channels().empty());
}

TEST_F(PreviewPlayer, APreviewNeverDisturbsTheDecks) {
  addAndLoad('A', tone("deck.wav", 20000));
  form->BitBtn2Click(form);
  tone("preview.wav", 20000);
  capture();
  play();
  scheduler.advance(1000);
  fadeOut();
  // 5100 ms cover the whole five-second fade, so the preview has stopped by itself before it is
  // played again.
  scheduler.advance(5100);
  ASSERT_FALSE(form->PreviewChannel->Playing());
  play();
  stop();

  // Deck A's tone lasts 20 s and about 6.1 s have passed, so it must still be playing, at full
  // volume despite the preview's fade.
  EXPECT_TRUE(form->ChannelA->Playing());
  EXPECT_EQ(form->ChannelA->Volume(), 0);
  EXPECT_EQ(buttons(deckA()), "-pSF");
  EXPECT_TRUE(form->Timer1.Enabled());
  // The previews came and went on a mixer of their own, so this one still holds deck A's channel
  // alone.
  EXPECT_EQ(form->mixer_01->Channels(), std::vector<TDSMixerChannel*>{form->ChannelA});
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(PreviewPlayer, PlaysOnTheOutputDeviceChosenInTheMasterPanel) {
  startWith(TypicalSoundCard(),
            {{std::nullopt, "Padrão", ""}, {std::string("usb"), "USB Audio", ""}});
  tone("song.wav", 2000);
  capture();
  // Index 1 is the second entry of the list above. The default entry has no id, so a stream opened
  // there would report nullopt instead of "usb".
  form->OutputDeviceIndex = 1;
  play();
  scheduler.advance(100);
  ASSERT_FALSE(outputs->Recordings().empty());
  EXPECT_EQ(outputs->Recordings().back().device, std::optional<std::string>("usb"));
}

}  // namespace
}  // namespace turnova
