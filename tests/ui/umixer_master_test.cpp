// The master panel on a scripted sound card: its start-up, the line and balance sliders, the
// treble and bass, the output device menu, and following changes other programs make.

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <string>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

using Write = VirtualSoundCard::Write;

constexpr std::uint32_t packed(std::uint32_t left, std::uint32_t right) {
  return left | (right << 16);
}

Write auxWrite(std::uint32_t device, std::uint32_t value) {
  return {Write::Kind::Aux, device, value};
}

class MasterPanel : public DeckTest {
 protected:
  // A user's move of a slider: its position, then its change handler.
  static void move(TrackBar* slider, int position) {
    slider->SetPosition(position);
    fire(slider->OnChange, slider);
  }

  std::vector<Write> writesAfter(const std::function<void()>& action) {
    card.writes.clear();
    action();
    return card.writes;
  }
};

TEST_F(MasterPanel, StartUpReadsEveryLineThenTheToneAndListsTheOutputDevices) {
  // The fixture's card: master at level 15, the other lines at 10, bass 32000, treble 24000.
  EXPECT_EQ(card.auxReads, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 6, 5}));
  for (TrackBar* line : {form->TrackBar7, form->TrackBar8, form->TrackBar9, form->TrackBar10,
                         form->TrackBar11, form->TrackBar12}) {
    SCOPED_TRACE(line->objectName().toStdString());
    EXPECT_TRUE(line->isEnabled());
    EXPECT_EQ(line->Position(), -10);
    EXPECT_EQ(line->SelStart(), -10);
  }
  EXPECT_EQ(form->TrackBar6->Position(), -15);
  EXPECT_EQ(form->ProgressBar4->Position(), 61439);
  EXPECT_EQ(form->ProgressBar3->Position(), 61439);
  ASSERT_NE(form->ToneMixer, nullptr);
  EXPECT_EQ(form->TrackBar19->Position(), -6);
  EXPECT_EQ(form->TrackBar20->Position(), -8);
  EXPECT_EQ(form->TrackBar20->SelStart(), -8);
  EXPECT_TRUE(card.writes.empty());
  EXPECT_TRUE(platform.calls.empty());
}

TEST_F(MasterPanel, ThreeAuxiliaryDevicesEnableThreeSlidersAndLinesThatCannotBeReadAreDisabled) {
  constexpr std::uint32_t kLevel5 = packed(20479, 20479);
  startWith(VirtualSoundCard(TypicalSoundCard().devices, {kLevel5, kLevel5, kLevel5}));
  // Every device number is read, the master last; devices 3 to 6 are not there.
  EXPECT_EQ(card.auxReads, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 6, 5}));
  // The first three sliders of the row are enabled by the count; the master's device (5)
  // cannot be read, so its slider is disabled again and the level bars show nothing.
  EXPECT_FALSE(form->TrackBar6->isEnabled());
  EXPECT_TRUE(form->TrackBar7->isEnabled());
  EXPECT_TRUE(form->TrackBar8->isEnabled());
  for (TrackBar* line : {form->TrackBar9, form->TrackBar10, form->TrackBar11, form->TrackBar12}) {
    EXPECT_FALSE(line->isEnabled());
  }
  EXPECT_EQ(form->TrackBar7->Position(), -5);
  EXPECT_EQ(form->ProgressBar4->Position(), 0);
  EXPECT_EQ(form->ProgressBar3->Position(), 0);
}

TEST_F(MasterPanel, WithoutAuxiliaryDevicesThePanelIsDisabledAndNothingElseStarts) {
  startWith(VirtualSoundCard(TypicalSoundCard().devices, {}));
  EXPECT_FALSE(form->GroupBox13->isEnabled());
  EXPECT_FALSE(form->TrackBar19->isEnabled());
  EXPECT_EQ(form->PopupMenu1->Count(), 0);
  EXPECT_EQ(form->ToneMixer, nullptr);
  EXPECT_EQ(card.OpenCount(), 0u);
}

TEST_F(MasterPanel, WithoutMixerDeviceTheToneSlidersAreDisabled) {
  startWith(VirtualSoundCard({}, TypicalSoundCard().aux));
  ASSERT_NE(form->ToneMixer, nullptr);
  EXPECT_EQ(form->ToneMixer->MixerCount(), 0u);
  EXPECT_FALSE(form->TrackBar19->isEnabled());
  EXPECT_FALSE(form->TrackBar20->isEnabled());
  // Every later try disables them again and writes nothing.
  form->TrackBar19->setEnabled(true);
  EXPECT_TRUE(writesAfter([&] { move(form->TrackBar19, -15); }).empty());
  EXPECT_FALSE(form->TrackBar19->isEnabled());
  EXPECT_TRUE(form->TrackBar6->isEnabled());
}

TEST_F(MasterPanel, TheOutputDeviceMenuListsTheDevicesInOrderWithTheFirstChecked) {
  startWith(TypicalSoundCard(),
            {{std::nullopt, "Padrão", ""}, {std::string("usb"), "USB Audio", ""}});
  // The devices, the headphones' group, then the recording's and the broadcast's items after a
  // separator.
  ASSERT_EQ(form->PopupMenu1->Count(), 8);
  EXPECT_EQ(form->PopupMenu1->Item(0)->text(), QStringLiteral("Padrão"));
  EXPECT_EQ(form->PopupMenu1->Item(1)->text(), QStringLiteral("USB Audio"));
  EXPECT_EQ(form->PopupMenu1->Item(1)->Tag, 1);
  EXPECT_TRUE(form->PopupMenu1->Item(0)->isChecked());
  EXPECT_EQ(form->OutputDeviceIndex, 0);

  form->PopupMenu1->Item(1)->trigger();
  EXPECT_EQ(form->OutputDeviceIndex, 1);
  EXPECT_TRUE(form->PopupMenu1->Item(1)->isChecked());
  EXPECT_FALSE(form->PopupMenu1->Item(0)->isChecked());
  form->PopupMenu1->Item(0)->trigger();
  EXPECT_EQ(form->OutputDeviceIndex, 0);
  EXPECT_TRUE(platform.errors.empty());
}

// The choice reaches every deck that does not play: deck A, loaded before the choice, and deck
// B, loaded after it, both play on the second device.
TEST_F(MasterPanel, TheDeviceChosenReachesTracksLoadedBeforeAndAfterTheChoice) {
  startWith(TypicalSoundCard(),
            {{std::nullopt, "Padrão", ""}, {std::string("usb"), "USB Audio", ""}});
  addAndLoad('A', tone("a.wav", 2000));
  form->PopupMenu1->Item(1)->trigger();
  ASSERT_TRUE(form->PopupMenu1->Item(1)->isChecked());
  addAndLoad('B', tone("b.wav", 2000));
  play('A');
  play('B');
  scheduler.advance(500);

  std::vector<std::optional<std::string>> devices;
  for (const auto& recording : outputs->Recordings()) devices.push_back(recording.device);
  EXPECT_EQ(devices, (std::vector<std::optional<std::string>>{"usb", "usb"}));
  for (const auto& recording : outputs->Recordings()) {
    EXPECT_GT(peak(heardSince(recording, 0), 0), 0.4 * 32767);
  }
  EXPECT_TRUE(platform.errors.empty());
}

// A deck that plays keeps its device until its track ends; its next track plays on the device
// chosen meanwhile, and so does a track that had played before the choice and stopped.
TEST_F(MasterPanel, APlayingDeckKeepsItsDeviceUntilItsNextTrack) {
  startWith(TypicalSoundCard(),
            {{std::nullopt, "Padrão", ""}, {std::string("usb"), "USB Audio", ""}});
  form->CheckBox2->setChecked(false);
  form->CheckBox2Click(form);
  add('A', tone("a1.wav", 1000));
  add('A', tone("a2.wav", 1000));
  add('B', tone("b1.wav", 2000));
  load('A');
  load('B');
  play('A');
  play('B');
  scheduler.advance(300);
  stop('B');
  form->PopupMenu1->Item(1)->trigger();
  scheduler.advance(400);
  // Deck A still plays where it began; deck B has let go of the first device.
  ASSERT_EQ(outputs->Recordings().size(), 2u);
  EXPECT_EQ(outputs->RunningStreams(), 1u);
  EXPECT_TRUE(form->ChannelA->Playing());
  const std::size_t before = outputs->Recordings()[0].bytes.size() / 2;
  scheduler.advance(200);
  EXPECT_GT(peak(heardSince(outputs->Recordings()[0], before), 0), 0.4 * 32767);

  scheduler.advance(500);
  ASSERT_EQ(deckA().list->ItemIndex(), 1);
  ASSERT_FALSE(form->ChannelA->Playing());
  play('A');
  play('B');
  scheduler.advance(300);
  std::vector<std::optional<std::string>> devices;
  for (const auto& recording : outputs->Recordings()) devices.push_back(recording.device);
  EXPECT_EQ(devices,
            (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "usb", "usb"}));
  EXPECT_EQ(outputs->RunningStreams(), 2u);
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_GT(peak(heardSince(outputs->Recordings()[i], 0), 0), 0.4 * 32767);
  }
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(MasterPanel, WithoutOutputDevicesTheEngineErrorIsShownAndTheMenuStaysEmpty) {
  startWith(TypicalSoundCard(), {});
  EXPECT_EQ(platform.errors,
            (std::vector<std::string>{"No DirectSound drivers installed in the system."}));
  EXPECT_EQ(form->PopupMenu1->Count(), 0);
  // The rest of the start-up ran before.
  EXPECT_EQ(form->TrackBar6->Position(), -15);
}

TEST_F(MasterPanel, ALineSliderWritesItsLevelWithTheHintAndPercentage) {
  const struct {
    int position;
    std::uint32_t value;
    const char* percent;
  } cases[] = {
      {-15, packed(61439, 61439), "100"},
      {-14, packed(57343, 57343), "94"},
      {-10, packed(40959, 40959), "67"},
      {-2, packed(8191, 8191), "14"},
      {-1, 0, "7"},
      {0, 0, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(writesAfter([&] { move(form->TrackBar6, c.position); }),
              std::vector<Write>{auxWrite(5, c.value)});
    EXPECT_EQ(form->TrackBar6->toolTip().toStdString(),
              std::string("Volume Master    ") + c.percent + "%");
    EXPECT_EQ(form->TrackBar6->SelStart(), c.position);
    EXPECT_EQ(form->TrackBar6->SelEnd(), 0);
    // The level bars show the master as the card now has it.
    EXPECT_EQ(form->ProgressBar4->Position(), static_cast<int>(std::min(c.value & 0xFFFF, 64000u)));
  }
}

TEST_F(MasterPanel, TheBalanceTurnsOneSideDownByItsShare) {
  const struct {
    int balance;
    std::uint32_t left;
    std::uint32_t right;
  } cases[] = {
      {1, 61439, 4095},   // 15 x 12 / 100 = 1
      {2, 61439, 12287},  // 3
      {3, 61439, 24575},  // 6
      {5, 61439, 49151},  // 12
      {6, 61439, 61439}, {7, 49151, 61439}, {11, 4095, 61439},
  };
  move(form->TrackBar6, -15);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.balance);
    EXPECT_EQ(writesAfter([&] { move(form->TrackBar13, c.balance); }),
              std::vector<Write>{auxWrite(5, packed(c.left, c.right))});
  }
}

TEST_F(MasterPanel, EachRowDrivesItsOwnDeviceAndRowsWithoutBalanceStayCentred) {
  move(form->TrackBar7, -12);
  // The wave balance writes device 0 at the wave slider's level and rewrites its hint.
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar14, 11); }),
            std::vector<Write>{auxWrite(0, packed(4095, 49151))});
  EXPECT_EQ(form->TrackBar7->toolTip(), QStringLiteral("Volume de Onda (Mp3)    80%"));
  const struct {
    TrackBar* slider;
    std::uint32_t device;
    const char* hint;
  } rows[] = {{form->TrackBar8, 1, "Volume MIDI    80%"},
              {form->TrackBar9, 2, "Volume do CD    80%"},
              {form->TrackBar10, 3, "Entrada de Linha   80%"},
              {form->TrackBar11, 4, "Entrada de Microfone   80%"},
              {form->TrackBar12, 6, "Volume do Alto-Falante do Pc  80%"}};
  move(form->TrackBar15, 1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hint);
    const std::vector<Write> writes = writesAfter([&] { move(row.slider, -12); });
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].target, row.device);
    EXPECT_EQ(row.slider->toolTip().toStdString(), row.hint);
  }
  // The MIDI balance at 1 turned its right side down; microphone and PC speaker are centred.
  EXPECT_EQ(card.aux[1], packed(49151, 4095));
  EXPECT_EQ(card.aux[4], packed(49151, 49151));
  EXPECT_EQ(card.aux[6], packed(49151, 49151));
}

TEST_F(MasterPanel, AFullVolumeReadsAsTheTopOfTheSlider) {
  VirtualSoundCard full = TypicalSoundCard();
  full.aux[5] = packed(65535, 65535);
  full.aux[0] = packed(65535, 0);
  startWith(full);
  EXPECT_EQ(form->TrackBar6->Position(), -15);
  EXPECT_EQ(form->TrackBar7->Position(), -8);
  EXPECT_EQ(form->ProgressBar4->Position(), 64000);
}

TEST_F(MasterPanel, ToneSlidersWriteTheirControlsInSteps) {
  const std::uint32_t bass = card.devices[0].destinations[0].controls[2].id;
  const std::uint32_t treble = card.devices[0].destinations[0].controls[3].id;
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar19, -15); }),
            (std::vector<Write>{{Write::Kind::Control, treble, 60000}}));
  EXPECT_EQ(form->TrackBar19->SelStart(), -15);
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar19, 0); }),
            (std::vector<Write>{{Write::Kind::Control, treble, 0}}));
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar20, -3); }),
            (std::vector<Write>{{Write::Kind::Control, bass, 12000}}));
}

// Bass and treble found in different places: each slider writes its own control, never the
// place where the other kind was found last.
TEST_F(MasterPanel, EachToneSliderWritesItsOwnKindWhereverTheCardHasIt) {
  VirtualSoundCard split = TypicalSoundCard();
  VirtualSoundCard::Line& master = split.devices[0].destinations[0];
  // The bass moves onto the line input source; the treble stays third on the master line.
  master.sources[1].controls.push_back({MIXERCONTROL_CONTROLTYPE_BASS, "Line Bass", 16000, 0});
  master.controls.erase(master.controls.begin() + 2);
  startWith(VirtualSoundCard(split.devices, split.aux));
  EXPECT_EQ(form->ToneBass.Connection, QStringLiteral("1"));
  EXPECT_EQ(form->ToneBass.Control, QStringLiteral("1"));
  EXPECT_EQ(form->ToneTreble.Connection, QStringLiteral("-1"));
  EXPECT_EQ(form->ToneTreble.Control, QStringLiteral("2"));
  EXPECT_EQ(form->TrackBar20->Position(), -4);

  const std::uint32_t bass = card.devices[0].destinations[0].sources[1].controls[1].id;
  const std::uint32_t treble = card.devices[0].destinations[0].controls[2].id;
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar20, -10); }),
            (std::vector<Write>{{Write::Kind::Control, bass, 40000}}));
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar19, -5); }),
            (std::vector<Write>{{Write::Kind::Control, treble, 20000}}));
}

TEST_F(MasterPanel, AToneControlThatIsNoLongerThereDisablesItsSlider) {
  VirtualSoundCard two = TypicalSoundCard();
  VirtualSoundCard::Device plain = two.devices[0];
  plain.destinations[0].controls.resize(2);  // volume and mute only
  two = VirtualSoundCard({two.devices[0], plain}, two.aux);
  startWith(two);
  form->ToneMixer->SetMixerId(1);
  EXPECT_TRUE(writesAfter([&] { move(form->TrackBar20, -3); }).empty());
  EXPECT_FALSE(form->TrackBar20->isEnabled());
  // Without the tone mixer, likewise.
  form->destroi_equalizador();
  EXPECT_TRUE(writesAfter([&] { move(form->TrackBar19, -3); }).empty());
  EXPECT_FALSE(form->TrackBar19->isEnabled());
}

TEST_F(MasterPanel, SlidersFollowChangesOtherProgramsMakeButNotThePanelsOwn) {
  // The panel's own writes come back as notifications; its sliders stay where the user put
  // them, although left and right now differ.
  move(form->TrackBar6, -15);
  move(form->TrackBar13, 1);
  move(form->TrackBar19, -12);
  card.Poll();
  EXPECT_EQ(form->TrackBar6->Position(), -15);
  EXPECT_EQ(form->TrackBar19->Position(), -12);

  card.ChangeAuxFromOutside(5, packed(20479, 20479));
  card.ChangeAuxFromOutside(3, packed(8191, 8191));
  card.ChangeControlFromOutside(0, card.devices[0].destinations[0].controls[2].id, 4000);
  EXPECT_EQ(form->TrackBar6->Position(), -15);  // not before the event poll
  card.Poll();
  EXPECT_EQ(form->TrackBar6->Position(), -5);
  EXPECT_EQ(form->TrackBar10->Position(), -2);
  EXPECT_EQ(form->TrackBar20->Position(), -1);
  EXPECT_EQ(form->TrackBar19->Position(), -12);
  EXPECT_EQ(form->ProgressBar4->Position(), 20479);
  EXPECT_EQ(form->TrackBar7->Position(), -10);
  EXPECT_EQ(card.writes.size(), 3u);
}

// The card goes out of reach (its sound server went away): the panel waits, disabled, while
// the housekeeping tick finds nothing to open, takes up again what the card holds once it is
// back (changed meanwhile), and follows it again.
TEST_F(MasterPanel, ACardOutOfReachDisablesThePanelUntilItIsBackAndFollowedAgain) {
  card.LoseFromOutside();
  card.Poll();
  EXPECT_FALSE(form->GroupBox13->isEnabled());
  scheduler.advance(2000);
  EXPECT_FALSE(form->GroupBox13->isEnabled());

  card.aux[5] = packed(20479, 20479);
  card.ReturnFromOutside();
  scheduler.advance(500);
  EXPECT_TRUE(form->GroupBox13->isEnabled());
  EXPECT_EQ(form->TrackBar6->Position(), -5);
  EXPECT_EQ(card.OpenCount(), 1u);

  card.ChangeControlFromOutside(0, card.devices[0].destinations[0].controls[2].id, 4000);
  card.Poll();
  EXPECT_EQ(form->TrackBar20->Position(), -1);
}

// A card whose only playback element is PCM plays the master (device 5) and the wave (device 0)
// roles on it: moving either line moves the other's sliders to what the card now holds, so the
// next balance step of the other writes the level the card has.
TEST_F(MasterPanel, TwoRolesOnOneElementOfTheCardStayInStep) {
  VirtualSoundCard usb = TypicalSoundCard();
  usb.sharedAux[0] = 5;
  startWith(usb);
  ASSERT_EQ(form->TrackBar7->Position(), -15);

  move(form->TrackBar6, -9);
  EXPECT_EQ(form->TrackBar7->Position(), -9);
  EXPECT_EQ(form->TrackBar7->SelStart(), -9);
  // The wave's balance one step to the left keeps the level the master set.
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar14, 5); }),
            std::vector<Write>{auxWrite(0, packed(36863, 28671))});
  // And the master follows the wave's move: its level and its balance.
  EXPECT_EQ(form->TrackBar6->Position(), -9);
  EXPECT_EQ(form->TrackBar13->Position(), 5);
  move(form->TrackBar7, -4);
  EXPECT_EQ(form->TrackBar6->Position(), -4);
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar13, 6); }),
            std::vector<Write>{auxWrite(5, packed(16383, 16383))});
  EXPECT_EQ(form->ProgressBar4->Position(), 16383);
  // The card's own notifications of these writes change nothing more.
  card.Poll();
  EXPECT_EQ(form->TrackBar6->Position(), -4);
  EXPECT_EQ(form->TrackBar7->Position(), -4);
  EXPECT_EQ(form->TrackBar14->Position(), 6);
}

// A volume key in another program changes the master unevenly, keeping its balance: the panel
// follows the level (the louder side) and the balance, so that the next balance step turns the
// quieter side, never the louder one, down.
TEST_F(MasterPanel, FollowingAnUnevenChangeFollowsTheLevelAndTheBalance) {
  const struct {
    std::uint32_t volume;
    int level;
    int balance;
  } cases[] = {
      {packed(40959, 24575), 10, 4},  // the right side at 60% of the left
      {packed(4095, 49151), 12, 11},  // the left side at 12% of the right
      {packed(57343, 57343), 14, 6},
      {packed(52000, 26000), 13, 4},  // a value the panel never wrote: the nearest one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    card.ChangeAuxFromOutside(5, c.volume);
    card.Poll();
    EXPECT_EQ(form->TrackBar6->Position(), -c.level);
    EXPECT_EQ(form->TrackBar13->Position(), c.balance);
    EXPECT_EQ(form->ProgressBar4->Position(), static_cast<int>(c.volume & 0xFFFF));
  }
  card.ChangeAuxFromOutside(5, packed(40959, 24575));
  card.Poll();
  EXPECT_EQ(writesAfter([&] { move(form->TrackBar13, 5); }),
            std::vector<Write>{auxWrite(5, packed(40959, 32767))});
}

// A line without a balance slider stays centred: it follows the level nearest to what the card
// holds.
TEST_F(MasterPanel, ALineWithoutBalanceFollowsTheNearestCentredLevel) {
  card.ChangeAuxFromOutside(4, packed(40959, 24575));
  card.Poll();
  EXPECT_EQ(form->TrackBar11->Position(), -8);
}

// How many pixels of `image` are darker than the grey level `below`.
int DarkPixels(const QImage& image, int below) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < below ? 1 : 0;
  }
  return count;
}

// On a machine without auxiliary volumes the panel is disabled, but its clock still tells the
// time as readably as on an enabled panel: its caption is drawn the same (only its bevel, at its
// edges, may look disabled).
TEST_F(MasterPanel, TheClockOfADisabledPanelIsDrawnAsOnAnEnabledOne) {
  startWith(VirtualSoundCard(TypicalSoundCard().devices, {}));
  ASSERT_FALSE(form->Panel10->isEnabled());
  form->Panel10->SetCaption(QStringLiteral("12:34:56"));
  const QRect inside = form->Panel10->rect().adjusted(2, 2, -2, -2);
  const QImage disabled = form->Panel10->grab(inside).toImage();
  form->GroupBox13->setEnabled(true);
  EXPECT_EQ(disabled, form->Panel10->grab(inside).toImage());
  // The caption is there, dark on the panel's light face.
  EXPECT_GE(DarkPixels(disabled, 80), 30);
}

// The rest of a disabled panel looks disabled, but its captions can still be read: "Equalizador"
// is drawn grey, where an enabled panel draws it black.
TEST_F(MasterPanel, TheCaptionsOfADisabledPanelAreGreyedNotGone) {
  startWith(VirtualSoundCard(TypicalSoundCard().devices, {}));
  ASSERT_FALSE(form->Label32->isEnabled());
  const QImage disabled = form->Label32->grab().toImage();
  form->GroupBox13->setEnabled(true);
  const QImage enabled = form->Label32->grab().toImage();
  EXPECT_GE(DarkPixels(enabled, 80), 30);
  EXPECT_EQ(DarkPixels(disabled, 80), 0);
  EXPECT_GE(DarkPixels(disabled, 150), 30);
}

TEST_F(MasterPanel, ClosingTheWindowFreesTheToneMixer) {
  EXPECT_EQ(card.OpenCount(), 1u);
  form->show();
  EXPECT_TRUE(form->close());
  EXPECT_EQ(form->ToneMixer, nullptr);
  EXPECT_EQ(card.OpenCount(), 0u);
  // Nothing listens to the card any more.
  card.ChangeAuxFromOutside(5, 0);
  card.Poll();
  EXPECT_EQ(form->TrackBar6->Position(), -15);
}

}  // namespace
}  // namespace turnova
