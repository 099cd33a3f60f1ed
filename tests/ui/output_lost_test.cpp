// The sound system going away under a playing console and coming back: what played is held
// where it was heard, one box says why, and once the device opens again everything plays on
// from there, Auto Mix included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/preview_fixture.h"

namespace turnova {
namespace {

class OutputLost : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    platform.holdBoxesOpenOn(scheduler);
  }

  std::vector<std::string> boxes() const {
    std::vector<std::string> shown;
    for (const std::string& call : platform.calls) {
      if (call.starts_with("message: ") || call.starts_with("error: ")) shown.push_back(call);
    }
    return shown;
  }

  // Runs `what` once `ms` of virtual time have passed, under a box or not.
  void at(std::uint64_t ms, std::function<void()> what) {
    scheduler.callAfter(static_cast<std::uint32_t>(ms - scheduler.elapsedMs()), std::move(what));
  }
};

// Both decks and the preview play; the sound server goes away at 5 s and is back at 8 s, while
// its box is still open. Meanwhile each deck shows itself paused where it was heard, with Play
// enabled; afterwards all three play on from there.
TEST_F(OutputLost, EverythingHeldPlaysOnFromWhereItWasHeardOnceTheDeviceReturns) {
  form->CheckBox2->setChecked(false);
  form->CheckBox2Click(form);
  tone("preview.wav", 30000, 500);
  capture();
  addAndLoad('A', tone("a.wav", 30000, 300));
  addAndLoad('B', tone("b.wav", 30000, 700));
  play('A');
  play('B');
  play();
  scheduler.advance(5000);

  sound.Kill("o fluxo de saída terminou");
  platform.boxOpenMs = {6000};
  std::int32_t heldAt = 0;
  std::string heldButtons;
  std::string heldPreview;
  at(7000, [&] {
    heldAt = deckA().channel->Position();
    heldButtons = buttons(deckA()) + buttons(deckB());
    heldPreview = buttons();
  });
  at(8000, [&] { sound.Revive(); });
  scheduler.advance(7000);

  EXPECT_THAT(boxes(), testing::ElementsAre(
                           "error: O dispositivo de som parou: o fluxo de saída terminou."));
  EXPECT_EQ(platform.boxesCutShort, 0);
  EXPECT_NEAR(heldAt, 5000, 60);
  EXPECT_EQ(heldButtons, "P-S-P-S-");
  EXPECT_EQ(heldPreview, "-p--");
  // Back within a housekeeping tick of the device's return, from where each was held.
  const auto elapsed = static_cast<double>(scheduler.elapsedMs());
  for (const char name : {'A', 'B'}) {
    const DeckRecord& d = deck(name);
    EXPECT_EQ(buttons(d), "-pSF") << name;
    EXPECT_TRUE(d.timer.Enabled()) << name;
    EXPECT_NEAR(d.channel->Position(), elapsed - 3000 - 250, 320) << name;
  }
  EXPECT_EQ(buttons(), "-pSF");
  EXPECT_NEAR(form->PreviewChannel->Position(), elapsed - 3000 - 250, 320);
  // Three streams before the loss, three after it, and the new ones hold sound.
  ASSERT_EQ(sound.Recordings().size(), 6u);
  for (std::size_t stream = 3; stream < 6; ++stream) {
    EXPECT_GT(peak(heardSince(sound.Recordings()[stream], 0), 0), 8000) << stream;
  }
}

// With the device gone for twenty seconds nothing moves and one box is all: Auto Mix waits with
// deck A held, then hands over to deck B at the same point of deck A's track as ever.
TEST_F(OutputLost, AutoMixWaitsForTheDeviceAndHandsOverWhereItWould) {
  addAndLoad('B', tone("b.wav", 20000, 700));
  addAndLoad('A', tone("a.wav", 20000, 300));
  play('A');
  scheduler.advance(8000);
  sound.Kill("o dispositivo não pede som há mais de um segundo");
  scheduler.advance(20000);

  EXPECT_THAT(boxes(), testing::ElementsAre("error: O dispositivo de som parou: o dispositivo não "
                                            "pede som há mais de um segundo."));
  EXPECT_NEAR(deckA().channel->Position(), 8000, 60);
  EXPECT_FALSE(deckB().channel->Playing());
  EXPECT_EQ(buttons(deckA()), "P-S-");

  sound.Revive();
  scheduler.advance(6000);
  EXPECT_FALSE(deckB().channel->Playing());
  // Auto Mix starts deck B five seconds before deck A's end, 15 s into it.
  scheduler.advance(2000);
  EXPECT_TRUE(deckB().channel->Playing());
  EXPECT_NEAR(deckA().channel->Position(), 15500, 600);
}

// A USB card chosen in the master panel and pulled out: the players on it are held, then after
// five seconds play on from the default device (one box for each), and go back to the card once
// it is plugged in again, unless another device was chosen meanwhile.
class ChosenDeviceLost : public OutputLost {
 protected:
  void SetUp() override {
    OutputLost::SetUp();
    startWith(TypicalSoundCard(),
              {{std::nullopt, "Padrão", ""}, {std::string("usb"), "USB Audio", ""}});
    form->PopupMenu1->Item(1)->trigger();
    addAndLoad('A', tone("a.wav", 60000, 300));
    play('A');
    scheduler.advance(4000);
    outputs->Unplug(std::string("usb"), "o fluxo de saída falhou");
  }

  const VirtualSoundBackend::Recording& latest() const { return outputs->Recordings().back(); }
};

TEST_F(ChosenDeviceLost, ItsPlayersMoveToTheDefaultDeviceAfterFiveSecondsAndComeBackWithIt) {
  scheduler.advance(3000);
  const std::int32_t heldAt = deckA().channel->Position();
  EXPECT_NEAR(heldAt, 4000, 60);
  EXPECT_EQ(buttons(deckA()), "P-S-");
  EXPECT_EQ(latest().device, std::string("usb"));

  scheduler.advance(3000);
  ASSERT_EQ(latest().device, std::nullopt);
  const std::uint64_t movedAt = latest().startMs;
  EXPECT_GE(movedAt, 9000u);
  EXPECT_LE(movedAt, 10000u);
  EXPECT_EQ(buttons(deckA()), "-pSF");
  // A deck started while the card is away plays on the default device too.
  addAndLoad('B', tone("b.wav", 60000, 700));
  play('B');
  scheduler.advance(1000);
  EXPECT_EQ(latest().device, std::nullopt);
  EXPECT_THAT(boxes(), testing::ElementsAre(
                           "error: O dispositivo de som parou: o fluxo de saída falhou.",
                           "error: O dispositivo de som \"USB Audio\" não responde: o som segue no "
                           "dispositivo padrão."));

  outputs->Plug(std::string("usb"));
  scheduler.advance(1000);
  const auto& recordings = outputs->Recordings();
  ASSERT_GE(recordings.size(), 2u);
  for (std::size_t stream = recordings.size() - 2; stream < recordings.size(); ++stream) {
    EXPECT_EQ(recordings[stream].device, std::string("usb")) << stream;
    EXPECT_GT(peak(heardSince(recordings[stream], 0), 0), 8000) << stream;
  }
  // Deck A went on from where it was held, without a break at either move.
  const auto elapsed = static_cast<double>(scheduler.elapsedMs());
  EXPECT_NEAR(deckA().channel->Position(), heldAt + (elapsed - movedAt), 320);
  EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(ChosenDeviceLost, ADeviceChosenWhileTheCardIsAwayIsWhereThePlayersStay) {
  scheduler.advance(6000);
  ASSERT_EQ(latest().device, std::nullopt);
  const std::size_t streams = outputs->Recordings().size();
  form->PopupMenu1->Item(0)->trigger();
  outputs->Plug(std::string("usb"));
  scheduler.advance(2000);
  EXPECT_EQ(outputs->Recordings().size(), streams);
  EXPECT_EQ(latest().device, std::nullopt);
  EXPECT_EQ(buttons(deckA()), "-pSF");
}

}  // namespace
}  // namespace turnova
