// The headphones' device chosen again and again while the preview plays, stops and starts and a
// deck is in "Pré-escuta": the cued deck's copy always follows the headphones' device, the room
// hears each deck once, and nothing is written into a device that has gone.

#include <gtest/gtest.h>

#include "tests/ui/preview_fixture.h"

namespace turnova {
namespace {

class CueDeviceChanges : public PreviewTest, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    startWith(TypicalSoundCard(), {{std::nullopt, "Padrão", ""},
                                   {std::string("usb"), "USB Audio", ""},
                                   {std::string("fone"), "Fone", ""}});
    // The preview's song is silence: whatever sounds comes from deck A.
    wav("song.wav", 44100, 2, 16, std::vector<std::uint8_t>(20 * 44100 * 4, 0));
    capture();
    deckTrack = tone("deck.wav", 20000);
  }

  // One step of a sequence: "r", "u", "f" choose the headphones on the room's own device, on
  // "USB Audio" or on "Fone", "n" chooses "Nenhum"; "c" ticks or unticks deck A's
  // "Pré-escuta"; "a" loads and plays deck A; "p" plays the catalog's song on the preview, "s"
  // stops it.
  void run(char step) {
    switch (step) {
      case 'n':
        form->CueMenu->Item(0)->trigger();
        break;
      case 'r':
        form->CueMenu->Item(1)->trigger();
        break;
      case 'u':
        form->CueMenu->Item(2)->trigger();
        break;
      case 'f':
        form->CueMenu->Item(3)->trigger();
        break;
      case 'c':
        fire(form->PopupMenu5->OnPopup, form->PopupMenu5);
        form->PreEscutaA->trigger();
        break;
      case 'a':
        addAndLoad('A', deckTrack);
        play('A');
        break;
      case 'p':
        play();
        break;
      case 's':
        stop();
        break;
      default:
        FAIL() << "no step " << step;
    }
    scheduler.advance(200);
  }

  // How many streams on the device `id` were heard in the last `ms`.
  int soundingOn(const std::optional<std::string>& id, std::uint64_t ms) const {
    const std::uint64_t from = scheduler.elapsedMs() - ms;
    int sounding = 0;
    for (const auto& recording : outputs->Recordings()) {
      if (recording.device != id) continue;
      const std::uint64_t skip = from > recording.startMs ? from - recording.startMs : 0;
      if (peak(heardSince(recording, skip * 441 / 10 * 2), 0) > 0.1 * 32767) ++sounding;
    }
    return sounding;
  }

  std::string deckTrack;
};

TEST_P(CueDeviceChanges, TheCuedDeckFollowsTheHeadphonesAndTheRoomHearsItOnce) {
  for (const char step : GetParam()) run(step);
  scheduler.advance(500);
  const std::optional<std::uint16_t> phones = form->CueDeviceIndex;
  const bool copied = deckA().cue->isChecked() && phones.has_value() && *phones != 0;
  EXPECT_EQ(soundingOn(std::nullopt, 300), 1) << "the room hears deck A once";
  const std::array<std::optional<std::string>, 3> ids = {std::nullopt, std::string("usb"),
                                                         std::string("fone")};
  for (std::size_t device = 1; device < ids.size(); ++device) {
    SCOPED_TRACE(*ids[device]);
    EXPECT_EQ(soundingOn(ids[device], 300), copied && *phones == device ? 1 : 0);
  }
  EXPECT_TRUE(platform.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, CueDeviceChanges,
                         testing::Values("ucapfp",     // another device during a preview, then
                                                       // the next song
                                         "ucnapu",     // headphones chosen while the preview
                                                       // plays in the room
                                         "ucar",       // the headphones on the room's device
                                         "ucarfu",     // and away from it again
                                         "ucapn",      // "Nenhum" during a preview
                                         "uapcfspc",   // cued, moved, stopped, uncued
                                         "fcapunup",   // back and forth during a preview
                                         "ucapsupfs",  // the same device again, then another
                                         "nappucf",    // a deck cued while it plays
                                         "ucpafpnfp"   // every change with the preview playing
                                         ));

}  // namespace
}  // namespace turnova
