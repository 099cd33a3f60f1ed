// Video clips in clip mode: a catalog row played in the catalog's place through the clip player,
// its watcher, Stop, and a clip that cannot be opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/ui/preview_fixture.h"

namespace turnova {
namespace {

class Clips : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    for (const char* name : {"a show.avi", "b party.MPG"}) test::WriteBytes(dir.File(name), {});
    capture(true);
    media.calls.clear();
  }

  // Whether the window shows the catalog as when nothing plays.
  void expectNothingPlaying() {
    EXPECT_TRUE(form->StringGrid1->isVisibleTo(form));
    EXPECT_TRUE(form->StringGrid1->isEnabled());
    EXPECT_FALSE(media.open);
    EXPECT_EQ(media.display, 0u);
    EXPECT_FALSE(form->Timer5.Enabled());
    EXPECT_EQ(buttons(), "P---");
    EXPECT_TRUE(form->BitBtn13->isEnabled());
  }
};

TEST_F(Clips, TheWatcherRestsFromItsFirstTickWhileNoClipIsOpen) {
  ASSERT_TRUE(form->Timer5.Enabled());
  scheduler.advance(200);
  EXPECT_FALSE(form->Timer5.Enabled());
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(Clips, ADoubleClickPlaysTheRowsClipInTheCatalogsPlaceUntilStop) {
  form->StringGrid1->SetRow(2);
  doubleClick();
  EXPECT_EQ(media.calls,
            (std::vector<std::string>{"file " + dir.File("b party.MPG"), "display window",
                                      "audio device (default)", "open", "endpos 60000", "play"}));
  EXPECT_EQ(media.display, static_cast<std::uintptr_t>(form->Panel21->winId()));
  EXPECT_FALSE(form->StringGrid1->isVisibleTo(form));
  EXPECT_FALSE(form->StringGrid1->isEnabled());
  EXPECT_FALSE(form->BitBtn13->isEnabled());
  EXPECT_EQ(buttons(), "--S-");
  EXPECT_TRUE(form->Timer5.Enabled());
  EXPECT_EQ(form->PreviewChannel, nullptr);

  media.calls.clear();
  stop();
  EXPECT_EQ(media.calls, (std::vector<std::string>{"stop", "close", "display none"}));
  expectNothingPlaying();
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(Clips, PlayOnAClipRowPlaysItsClip) {
  form->StringGrid1->SetRow(1);
  play();
  EXPECT_EQ(media.calls.front(), "file " + dir.File("a show.avi"));
  EXPECT_TRUE(media.open);
  EXPECT_EQ(buttons(), "--S-");
  EXPECT_FALSE(form->BitBtn13->isEnabled());
}

// The watcher stops the clip once its position is within 10 units of its length.
TEST_F(Clips, TheWatcherStopsTheClipTenUnitsBeforeItsLengthAndTheGridReturns) {
  media.length = 4000;
  doubleClick();
  for (const std::int64_t position : {0, 2000, 3989}) {
    media.position = position;
    scheduler.advance(200);
    ASSERT_TRUE(media.open) << position;
    EXPECT_TRUE(form->Timer5.Enabled());
  }
  media.position = 3990;
  scheduler.advance(200);
  expectNothingPlaying();
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(Clips, AClipThatCannotBeOpenedShowsItsErrorOnceAndLeavesNothingPlaying) {
  media.openError = "Failed to recognize file format.";
  form->BitBtn13->setEnabled(true);
  doubleClick();
  EXPECT_EQ(platform.errors, std::vector<std::string>{"Failed to recognize file format."});
  expectNothingPlaying();
  EXPECT_EQ(media.calls.back(), "display none");
  scheduler.advance(1000);
  EXPECT_EQ(platform.errors.size(), 1u);
}

TEST_F(Clips, AnAudioPreviewStillPlayingStopsWhenAClipStarts) {
  // A song previewed before the clips were captured plays on until a clip begins.
  tone("song.wav", 20000);
  capture();
  play();
  TDSMixerChannel* song = form->PreviewChannel;
  capture(true);
  ASSERT_TRUE(song->Playing());
  doubleClick();
  EXPECT_FALSE(song->Playing());
  EXPECT_TRUE(media.open);
  EXPECT_EQ(buttons(), "--S-");
  stop();
  expectNothingPlaying();
}

// The clip's sound plays on the output device chosen in the master panel's menu, as the decks'
// and the preview's do: the system's default, then the second device by its system name.
TEST_F(Clips, TheClipSoundsOnTheOutputDeviceChosenInTheMasterPanel) {
  startWith(TypicalSoundCard(), {{std::nullopt, "Padrão", "ALSA"},
                                 {"USB Audio: Device (hw:1,0)", "USB Audio", "ALSA", "hw:1,0"}});
  capture(true);
  const auto soundedOn = [&] {
    media.calls.clear();
    doubleClick();
    const auto device = std::find_if(media.calls.begin(), media.calls.end(), [](const auto& c) {
      return c.rfind("audio device ", 0) == 0;
    });
    const auto open = std::find(media.calls.begin(), media.calls.end(), "open");
    EXPECT_LT(device, open) << "the device is given before the clip opens";
    // Stopping records more calls, which may move the list: the answer is taken first.
    const std::string given = device == media.calls.end() ? std::string("none") : *device;
    stop();
    return given;
  };
  EXPECT_EQ(soundedOn(), "audio device (default)");
  form->PopupMenu1->Item(1)->trigger();
  EXPECT_EQ(soundedOn(), "audio device hw:1,0");
  form->PopupMenu1->Item(0)->trigger();
  EXPECT_EQ(soundedOn(), "audio device (default)");
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(Clips, ClosingTheWindowClosesAPlayingClip) {
  doubleClick();
  ASSERT_TRUE(media.open);
  form->show();
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(media.open);
  EXPECT_FALSE(form->Timer5.Enabled());
}

}  // namespace
}  // namespace turnova
