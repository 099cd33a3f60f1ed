// The sound system going away under a playing console and coming back: what played is held
// where it was heard, one box says why, and once the device opens again everything plays on
// from there, Auto Mix included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/stream_home.h"
#include "tests/ui/preview_fixture.h"

namespace turnova {
namespace {

class OutputLost : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    platform.holdBoxesOpenOn(scheduler);
  }
  // The room on the default device, the headphones on "USB Audio": deck A plays a 300 Hz tone
  // in the room, cued to the headphones, where a 500 Hz song is previewed; 3 s of it.
  void playCuedDeckAndPreviewOnUsbHeadphones() {
    startWith(TypicalSoundCard(),
              {{std::nullopt, "Padrão", ""}, {std::string("usb"), "USB Audio", ""}});
    form->CueMenu->Item(2)->trigger();
    fire(form->PopupMenu5->OnPopup, form->PopupMenu5);
    form->PreEscutaA->trigger();
    tone("preview.wav", 30000, 500);
    capture();
    addAndLoad('A', tone("a.wav", 30000, 300));
    play('A');
    play();
    scheduler.advance(3000);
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

  EXPECT_THAT(boxes(), testing::ElementsAre("error: O dispositivo de som \"Virtual output\" parou: "
                                            "o fluxo de saída terminou."));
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

  EXPECT_THAT(boxes(), testing::ElementsAre("error: O dispositivo de som \"Virtual output\" parou: "
                                            "o dispositivo não pede som há mais de um segundo."));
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
                           "error: O dispositivo de som \"USB Audio\" parou: o fluxo de saída "
                           "falhou.",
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

// The headphones' card pulled out while a deck cued to them plays in the room and a song is
// previewed on them: the room plays on as it was and hears nothing of the headphones, one box
// names the headphones' device, and once it is plugged in again the preview and the deck's copy
// are heard there again.
TEST_F(OutputLost, TheHeadphonesWaitForTheirDeviceWhileTheRoomPlaysOn) {
  playCuedDeckAndPreviewOnUsbHeadphones();
  const auto streamsOn = [&](const std::optional<std::string>& device) {
    std::vector<const VirtualSoundBackend::Recording*> found;
    for (const auto& recording : outputs->Recordings()) {
      if (recording.device == device) found.push_back(&recording);
    }
    return found;
  };
  ASSERT_EQ(streamsOn(std::string("usb")).size(), 2u);

  outputs->Unplug(std::string("usb"), "o fluxo de saída falhou");
  scheduler.advance(7000);
  EXPECT_THAT(boxes(), testing::ElementsAre("error: O dispositivo de som dos fones \"USB Audio\" "
                                            "parou: o fluxo de saída falhou."));
  EXPECT_EQ(buttons(deckA()), "-pSF");
  const auto room = streamsOn(std::nullopt);
  ASSERT_EQ(room.size(), 1u) << "nothing of the headphones moved into the room";
  const std::vector<std::int16_t> roomHeard = heardSince(*room[0], 0);
  // Deck A without a break, before and through the headphones' absence.
  const auto since = [&](std::uint64_t ms) {
    return std::vector<std::int16_t>(
        roomHeard.begin() + static_cast<std::ptrdiff_t>(ms * 441 / 10 * 2), roomHeard.end());
  };
  EXPECT_GT(peak(since(9000), 0), 0.2 * 32767);
  EXPECT_NEAR(deckA().channel->Position(), 10000, 320);

  outputs->Plug(std::string("usb"));
  scheduler.advance(1000);
  const auto phones = streamsOn(std::string("usb"));
  ASSERT_EQ(phones.size(), 4u);
  for (std::size_t stream = 2; stream < phones.size(); ++stream) {
    EXPECT_GT(peak(heardSince(*phones[stream], 0), 0), 0.2 * 32767) << stream;
  }
  ASSERT_NE(form->PreviewChannel, nullptr);
  EXPECT_FALSE(form->PreviewChannel->Paused());
  EXPECT_EQ(boxes().size(), 1u);
}

// How strong a tone of `hz` is in the left side of stereo samples at 44.1 kHz, as the amplitude
// of a sine of that frequency.
double ToneLevel(const std::vector<std::int32_t>& samples, double hz) {
  double re = 0;
  double im = 0;
  const std::size_t frames = samples.size() / 2;
  for (std::size_t i = 0; i < frames; ++i) {
    const double phase = 2 * M_PI * hz * static_cast<double>(i) / 44100;
    re += samples[2 * i] * std::cos(phase);
    im += samples[2 * i] * std::sin(phase);
  }
  return frames == 0 ? 0 : 2 * std::hypot(re, im) / static_cast<double>(frames);
}

// The largest left sample of each tenth of a second.
std::vector<std::int32_t> TenthPeaks(const std::vector<std::int32_t>& samples) {
  std::vector<std::int32_t> peaks;
  for (std::size_t from = 0; from + 2 * 4410 <= samples.size(); from += 2 * 4410) {
    std::int32_t highest = 0;
    for (std::size_t i = from; i < from + 2 * 4410; i += 2) {
      highest = std::max(highest, std::abs(samples[i]));
    }
    peaks.push_back(highest);
  }
  return peaks;
}

// The sound server moves one device's streams onto the other device, as it does when that
// device's sink goes: with deck A in the room, cued to the headphones, and a song previewed on
// them. Nothing moved is heard on the other device, which plays on as it was; one box names the
// device that went, and its players come back with it.
struct MovedStreams {
  std::optional<std::string> moved;
  std::optional<std::string> onto;
  const char* box;
  // The tone of what was moved: the preview's, or deck A's.
  double movedHz;
};

class StreamsMoved : public OutputLost, public testing::WithParamInterface<MovedStreams> {};

TEST_P(StreamsMoved, WhatTheSoundServerMovesToTheOtherDeviceIsNeverHeardThere) {
  const MovedStreams& c = GetParam();
  const std::string reason = StreamHome::kMovedReason;
  playCuedDeckAndPreviewOnUsbHeadphones();
  // The streams running now, and how much each had played.
  std::map<const VirtualSoundBackend::Recording*, std::size_t> before;
  for (const auto& recording : outputs->Recordings()) before[&recording] = recording.bytes.size();
  // One stream's samples from `fromMs` of the move's time on (negative: before it).
  const auto heard = [&](const VirtualSoundBackend::Recording& recording, std::int64_t fromMs) {
    const auto from = static_cast<std::size_t>(static_cast<std::int64_t>(before[&recording] / 2) +
                                               fromMs * 441 / 5);
    const std::vector<std::int16_t> samples = heardSince(recording, from);
    return std::vector<std::int32_t>(samples.begin(), samples.end());
  };
  // What the device that stays heard from `fromMs` on, all its streams summed.
  const auto keptHeard = [&](std::int64_t fromMs) {
    std::vector<std::int32_t> sum;
    for (const auto& [recording, size] : before) {
      if (recording->device != c.onto) continue;
      const std::vector<std::int32_t> samples = heard(*recording, fromMs);
      sum.resize(std::max(sum.size(), samples.size()));
      for (std::size_t i = 0; i < samples.size(); ++i) sum[i] += samples[i];
    }
    return sum;
  };
  // The stream of the device that stays whose sound goes on as it was: the room's deck A, or
  // the preview in the headphones (deck A's copy there waits with the room).
  const VirtualSoundBackend::Recording* steady = nullptr;
  for (const auto& [recording, size] : before) {
    if (recording->device != c.onto) continue;
    if (steady == nullptr || ToneLevel(heard(*recording, -1000), c.onto ? 500 : 300) >
                                 ToneLevel(heard(*steady, -1000), c.onto ? 500 : 300)) {
      steady = recording;
    }
  }
  ASSERT_NE(steady, nullptr);
  const std::vector<std::int32_t> steadyBefore = TenthPeaks(heard(*steady, -1000));
  ASSERT_FALSE(steadyBefore.empty());
  const std::int32_t level = steadyBefore.back();
  ASSERT_GT(level, 0.2 * 32767);

  outputs->Move(c.moved, c.onto);
  scheduler.advance(4000);
  EXPECT_THAT(boxes(), testing::ElementsAre(c.box + reason + "."));
  const std::vector<std::int32_t> steadyPeaks = TenthPeaks(heard(*steady, 0));
  ASSERT_GE(steadyPeaks.size(), 39u);
  for (std::size_t tenth = 0; tenth < steadyPeaks.size(); ++tenth) {
    ASSERT_NEAR(steadyPeaks[tenth], level, 0.02 * level) << tenth * 100 << " ms after the move";
  }
  // Nothing of what was moved on the device that stays, from the first tenth of a second on
  // (the headphones: once deck A's copy there has stopped with the room).
  EXPECT_LT(ToneLevel(keptHeard(c.onto ? 500 : 0), c.movedHz), 100);
  if (c.moved) {
    EXPECT_EQ(buttons(deckA()), "-pSF");
    EXPECT_NEAR(deckA().channel->Position(), 7000, 320);
  }

  outputs->Plug(c.moved);
  scheduler.advance(1000);
  std::size_t back = 0;
  for (const auto& recording : outputs->Recordings()) {
    if (recording.device != c.moved || before.contains(&recording)) continue;
    ++back;
    EXPECT_GT(peak(heardSince(recording, 0), 0), 0.2 * 32767);
  }
  EXPECT_EQ(back, c.moved ? 2u : 1u);
  EXPECT_EQ(boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EitherDevice, StreamsMoved,
    testing::Values(MovedStreams{std::string("usb"), std::nullopt,
                                 "error: O dispositivo de som dos fones \"USB Audio\" parou: ",
                                 500},
                    MovedStreams{std::nullopt, std::string("usb"),
                                 "error: O dispositivo de som \"Padrão\" parou: ", 300}),
    [](const testing::TestParamInfo<MovedStreams>& info) {
      return std::string(info.param.moved ? "Headphones" : "Room");
    });

}  // namespace
}  // namespace turnova
