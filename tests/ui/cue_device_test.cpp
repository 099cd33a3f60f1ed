// The headphone cue's device: chosen in the output device menu's "Fone (pré-escuta)", it takes
// the preview out of the room.

#include <gtest/gtest.h>

#include "tests/ui/preview_fixture.h"

namespace turnova {
namespace {

// Restarts the console on two output devices, the system default (no name) and "usb", then checks
// which device each stream reaches. Tests choose headphones through CueMenu or ChooseCueDevice,
// start the preview or the decks, advance virtual time and read the recordings. In CueMenu, item 0
// means no headphones and item n is device n - 1, so item 2 sets CueDeviceIndex to 1.
class CueDevice : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    // This replaces the window the base class made with one on the `outputs` backend, so these
    // tests must read `outputs`, not `sound`.
    startWith(TypicalSoundCard(),
              {{std::nullopt, "Padrão", ""}, {std::string("usb"), "USB Audio", ""}});
  }

  // The device of each stream started so far, in start order.
  std::vector<std::optional<std::string>> streamDevices() const {
    std::vector<std::optional<std::string>> devices;
    for (const auto& recording : outputs->Recordings()) devices.push_back(recording.device);
    return devices;
  }

  // Plays the catalog's song on the preview, then a track on deck A, for half a second.
  void previewAndDeck() {
    // The preview has to start first: streamDevices() follows start order, so its device is
    // expected ahead of deck A's.
    play();
    addAndLoad('A', tone("deck.wav", 2000));
    play('A');
    scheduler.advance(500);
  }
};

TEST_F(CueDevice, TheMenuOffersNoneThenEveryDeviceWithNoneChecked) {
  // The two output devices take items 0 and 1, which puts the headphone submenu at 2.
  MenuItem* group = form->PopupMenu1->Item(2);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->text(), QStringLiteral("Fone (pré-escuta)"));
  ASSERT_EQ(group->menu(), form->CueMenu);
  ASSERT_EQ(form->CueMenu->Count(), 3);
  EXPECT_EQ(form->CueMenu->Item(0)->text(), QStringLiteral("Nenhum"));
  EXPECT_EQ(form->CueMenu->Item(1)->text(), QStringLiteral("Padrão"));
  EXPECT_EQ(form->CueMenu->Item(2)->text(), QStringLiteral("USB Audio"));
  EXPECT_TRUE(form->CueMenu->Item(0)->isChecked());
  EXPECT_FALSE(form->CueDeviceIndex.has_value());
  // Choosing headphones leaves the room's device as it was.
  form->CueMenu->Item(2)->trigger();
  EXPECT_EQ(form->CueDeviceIndex, std::optional<std::uint16_t>(1));
  EXPECT_TRUE(form->PopupMenu1->Item(0)->isChecked());
  EXPECT_EQ(form->OutputDeviceIndex, 0);
}

TEST_F(CueDevice, WithHeadphonesChosenThePreviewPlaysOnThemAndTheDecksInTheRoom) {
  tone("song.wav", 2000);
  capture();
  ASSERT_TRUE(form->ChooseCueDevice("USB Audio"));
  EXPECT_TRUE(form->CueMenu->Item(2)->isChecked());
  previewAndDeck();
  EXPECT_EQ(streamDevices(),
            (std::vector<std::optional<std::string>>{std::string("usb"), std::nullopt}));
  for (const auto& recording : outputs->Recordings()) {
    // The half-scale tone peaks near 16384, above the limit of about 13107, so both streams must
    // carry sound.
    EXPECT_GT(peak(heardSince(recording, 0), 0), 0.4 * 32767);
  }
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(CueDevice, WithNoneThePreviewPlaysInTheRoomAsBefore) {
  tone("song.wav", 2000);
  capture();
  // Choosing the headphones and then none checks that a choice can be undone, not just the initial
  // state.
  form->CueMenu->Item(2)->trigger();
  form->CueMenu->Item(0)->trigger();
  EXPECT_FALSE(form->CueDeviceIndex.has_value());
  previewAndDeck();
  EXPECT_EQ(streamDevices(), (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
}

TEST_F(CueDevice, ACuedDeckIsInTheHeadphonesAtFullVolumeAndAnUncuedOneOnlyInTheRoom) {
  // The deck's menu item is enabled or disabled as the menu pops up, so the popup is fired again
  // after the device changes.
  fire(form->PopupMenu5->OnPopup, form->PopupMenu5);
  EXPECT_FALSE(form->PreEscutaA->isEnabled());
  form->CueMenu->Item(2)->trigger();
  fire(form->PopupMenu5->OnPopup, form->PopupMenu5);
  ASSERT_TRUE(form->PreEscutaA->isEnabled());
  EXPECT_EQ(form->PreEscutaA->text(), QStringLiteral("Pré-escuta"));
  form->PreEscutaA->trigger();
  // Different pitches let the headphone recording show which deck it carries.
  addAndLoad('A', tone("a.wav", 3000, 440));
  addAndLoad('B', tone("b.wav", 3000, 660));
  play('A');
  play('B');
  // The room hears deck A 20 dB down; the headphones hear it before its volume.
  deckA().volume->setValue(-8000);
  scheduler.advance(1000);

  const VirtualSoundBackend::Recording* phones = nullptr;
  int roomStreams = 0;
  for (const auto& recording : outputs->Recordings()) {
    if (recording.device == std::optional<std::string>("usb")) phones = &recording;
    if (!recording.device) ++roomStreams;
  }
  ASSERT_NE(phones, nullptr);
  // The cued deck keeps its room stream, giving one for each deck besides the headphones.
  EXPECT_EQ(roomStreams, 2);
  const std::vector<std::int16_t> heard = heardSince(*phones, 0);
  std::vector<std::int16_t> left;
  // Skips the first 22050 frames, half a second; the even start and step of two keep to left
  // samples.
  for (std::size_t i = 2 * 22050; i < heard.size(); i += 2) left.push_back(heard[i]);
  EXPECT_NEAR(test::ToneFrequency(left, 44100), 440.0, 2.0);
  // At 20 dB down the tone would peak near 1638, so passing about 14745 shows the deck's volume is
  // not applied.
  EXPECT_GT(peak(heard, 0), 0.45 * 32767);

  // Taken out of the headphones, deck A leaves them silent.
  form->PreEscutaA->trigger();
  const std::size_t uncuedAt = phones->bytes.size() / 2;
  scheduler.advance(500);
  // Allows 441 frames, 10 ms, for the change to take effect. A recording that stopped growing also
  // gives 0, since heardSince clamps its start.
  EXPECT_EQ(peak(heardSince(*phones, uncuedAt + 2 * 441), 0), 0);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(CueDevice, TheChoiceIsRememberedForTheNextRunUnlessTheDeviceIsGone) {
  form->CueMenu->Item(2)->trigger();
  // The device's name is stored, not its index, and `platform` outlives the restarted window.
  EXPECT_EQ(platform.setting("cue/device"), std::optional<std::string>("USB Audio"));
  startWith(TypicalSoundCard(),
            {{std::nullopt, "Padrão", ""}, {std::string("usb"), "USB Audio", ""}});
  EXPECT_EQ(form->CueDeviceIndex, std::optional<std::uint16_t>(1));
  EXPECT_TRUE(form->CueMenu->Item(2)->isChecked());

  startWith(TypicalSoundCard(), {{std::nullopt, "Padrão", ""}});
  EXPECT_FALSE(form->CueDeviceIndex.has_value());
  EXPECT_TRUE(form->CueMenu->Item(0)->isChecked());
  form->CueMenu->Item(0)->trigger();
  EXPECT_EQ(platform.setting("cue/device"), std::nullopt);
}

TEST_F(CueDevice, ANameTheDeviceListDoesNotHaveIsRefused) {
  // The label for no headphones is not a device name, so it is refused like an absent device.
  EXPECT_FALSE(form->ChooseCueDevice("Nenhum"));
  EXPECT_FALSE(form->ChooseCueDevice("HDMI"));
  EXPECT_FALSE(form->CueDeviceIndex.has_value());
}

}  // namespace
}  // namespace turnova
