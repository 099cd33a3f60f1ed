/*
 * Tests volume fades on a playing channel: the ramp, the limits of its arguments and what ends it
 * early. Fade takes a time and an end volume, the mixer's fade timer then sets the volume every
 * 100 ms, and endFades records the report once the end is reached. Pause and an accepted SetVolume
 * drop the fade without that report. The file holds a constant level, so the gain at a given
 * moment can be read from a single sample.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/channel_test_support.h"

namespace turnova {
namespace {

class Fade : public ChannelTest, public testing::Test {
 protected:
  // A playing channel of constant level 16384.
  TDSMixerChannel* Playing() {
    TDSMixerChannel* channel = Open(ConstantWav("level.wav", 5000, 16384));
    channel->Play();
    return channel;
  }
};

TEST_F(Fade, FollowsItsRampStepByStepAndEndsAtItsVolume) {
  TDSMixerChannel* channel = Playing();
  channel->Fade(1000, -2000);
  EXPECT_TRUE(mixer->FadeTimer().Enabled());
  scheduler.advance(1250);
  ASSERT_EQ(endFades.size(), 1u);
  EXPECT_EQ(endFades[0].sender, channel);
  EXPECT_EQ(endFades[0].atMs, 1000u);
  EXPECT_EQ(channel->Volume(), -2000);
  const auto heard = Heard();
  // Each 100 ms step sets start + (end - start) * elapsed / span, here -200 per step.
  for (int step = 0; step <= 11; ++step) {
    // The ramp is over at 1000 ms, so step 11 must still stand at -2000.
    const int volume = -200 * std::min(step, 10);
    // Volume counts hundredths of a decibel, so amplitude is 10^(volume / 2000): -2000 is a tenth,
    // about 1638.
    const double expected = 16384 * std::pow(10.0, volume / 2000.0);
    // Reads the middle of a step, clear of the changes at its edges: step 3 gives (300 + 50) * 441
    // / 10 = frame 15435.
    const std::size_t frame = static_cast<std::size_t>(step * 100 + 50) * 441 / 10;
    EXPECT_NEAR(heard[2 * frame], expected, 1.0) << "step " << step;
  }
  scheduler.advance(100);
  EXPECT_FALSE(mixer->FadeTimer().Enabled());
}

TEST_F(Fade, OfNoTimeEndsOnTheNextFadeTick) {
  TDSMixerChannel* channel = Playing();
  channel->Fade(0, -10000);
  scheduler.advance(99);
  EXPECT_TRUE(endFades.empty());
  scheduler.advance(1);
  ASSERT_EQ(endFades.size(), 1u);
  EXPECT_EQ(channel->Volume(), -10000);
  scheduler.advance(100);
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), 8820u * 2);
  EXPECT_EQ(heard[2 * 4400], 16384);  // before the tick
  EXPECT_EQ(heard[2 * 8800], 0);      // after it: silent
}

struct ArgumentCase {
  std::int32_t time;
  std::int32_t endVolume;
  std::string message;
};

class FadeArguments : public Fade, public testing::WithParamInterface<ArgumentCase> {};

// The case that breaks both limits shows the order, as it gets the EndVolume message. A refused
// call must leave no fade running.
TEST_P(FadeArguments, AreCheckedEndVolumeFirst) {
  TDSMixerChannel* channel = Playing();
  std::string message;
  try {
    channel->Fade(GetParam().time, GetParam().endVolume);
  } catch (const std::exception& error) {
    message = error.what();
  }
  EXPECT_EQ(message, GetParam().message);
  EXPECT_EQ(channel->Fading(), message.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FadeArguments,
    testing::Values(ArgumentCase{60000, 0, ""}, ArgumentCase{0, -10000, ""},
                    ArgumentCase{60001, 0, "Fade error: Time out of range"},
                    ArgumentCase{-1, 0, "Fade error: Time out of range"},
                    ArgumentCase{1000, 1, "Fade error: EndVolume out of range"},
                    ArgumentCase{-1, -20000, "Fade error: EndVolume out of range"}));

TEST_F(Fade, OnAStoppedOrPausedChannelDoesNothing) {
  TDSMixerChannel* stopped = Open(ConstantWav("a.wav", 2000, 1000));
  stopped->Fade(1000, -2000);
  EXPECT_FALSE(stopped->Fading());
  TDSMixerChannel* paused = Playing();
  paused->Pause();
  paused->Fade(1000, -2000);
  EXPECT_FALSE(paused->Fading());
  EXPECT_FALSE(mixer->FadeTimer().Enabled());
}

TEST_F(Fade, PauseKeepsTheLevelReachedAndPlayResumesThereWithoutEndFade) {
  TDSMixerChannel* channel = Playing();
  channel->Fade(1000, -2000);
  scheduler.advance(500);
  channel->Pause();
  EXPECT_FALSE(channel->Fading());
  // Half of the ramp: 500 of 1000 ms gives -1000, which Pause stores.
  EXPECT_EQ(channel->Volume(), -1000);
  scheduler.advance(2000);
  channel->Play();
  EXPECT_EQ(channel->Volume(), -1000);
  scheduler.advance(2000);
  EXPECT_TRUE(endFades.empty());
}

TEST_F(Fade, AnOutOfRangeVolumeReappliesTheStoredOneAndTheFadeGoesOn) {
  TDSMixerChannel* channel = Playing();
  channel->Fade(1000, -2000);
  scheduler.advance(300);
  EXPECT_EQ(channel->OutputBuffer()->GetVolume(), -600);
  channel->SetVolume(10000);
  // The buffer goes from the ramp's -600 back to the stored 0. The next tick works from the fade's
  // start, end and elapsed time, so the jump does not carry into the ramp.
  EXPECT_EQ(channel->OutputBuffer()->GetVolume(), 0);
  EXPECT_TRUE(channel->Fading());
  scheduler.advance(700);
  EXPECT_EQ(endFades.size(), 1u);
  EXPECT_EQ(channel->Volume(), -2000);
}

TEST_F(Fade, AVolumeInRangeEndsTheFade) {
  TDSMixerChannel* channel = Playing();
  channel->Fade(1000, -2000);
  scheduler.advance(300);
  channel->SetVolume(-100);
  EXPECT_FALSE(channel->Fading());
  scheduler.advance(1000);
  EXPECT_TRUE(endFades.empty());
  EXPECT_EQ(channel->Volume(), -100);
}

}  // namespace
}  // namespace turnova
