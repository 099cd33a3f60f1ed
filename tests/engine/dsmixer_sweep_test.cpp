// The mixer's timer sweeps over real channels: refills, fade steps and end-of-file stops.
#include <gtest/gtest.h>

#include "tests/engine/channel_test_support.h"

namespace turnova {
namespace {

class Sweep : public ChannelTest, public testing::Test {};

TEST_F(Sweep, RefillsOnlyPlayingChannelsAndSwitchesOffWhenNoneIs) {
  TDSMixerChannel* playing = Open(NoiseWav("a.wav", 5000));
  TDSMixerChannel* idle = Open(NoiseWav("b.wav", 5000));
  playing->Play();
  scheduler.advance(250);
  EXPECT_EQ(playing->SegmentsWritten(), 13u);
  EXPECT_EQ(idle->SegmentsWritten(), 0u);
  // A paused channel counts as playing; its cursor stands, so nothing is written.
  playing->Pause();
  scheduler.advance(500);
  EXPECT_TRUE(mixer->RefillTimer().Enabled());
  EXPECT_EQ(playing->SegmentsWritten(), 13u);
  playing->Stop();
  scheduler.advance(250);
  EXPECT_FALSE(mixer->RefillTimer().Enabled());
  idle->Play();
  EXPECT_TRUE(mixer->RefillTimer().Enabled());
}

TEST_F(Sweep, StepsOnlyFadingChannels) {
  TDSMixerChannel* fading = Open(ConstantWav("a.wav", 5000, 1000));
  TDSMixerChannel* steady = Open(ConstantWav("b.wav", 5000, 1000));
  fading->Play();
  steady->Play();
  fading->Fade(500, -1000);
  scheduler.advance(300);
  EXPECT_EQ(fading->Volume(), -600);
  EXPECT_EQ(steady->Volume(), 0);
  scheduler.advance(300);
  EXPECT_EQ(endFades.size(), 1u);
  EXPECT_FALSE(mixer->FadeTimer().Enabled());
}

TEST_F(Sweep, ArmsTheStopTimer20msAheadOfTheEarliestEnd) {
  TDSMixerChannel* channel = Open(NoiseWav("short.wav", 1100));
  channel->Play();
  scheduler.advance(600);
  mixer->StopCheck();
  EXPECT_TRUE(mixer->StopTimer().Enabled());
  EXPECT_EQ(mixer->StopTimer().Interval(), 480u);
}

TEST_F(Sweep, StopsAtOnceAChannelWithin20msOfItsEnd) {
  TDSMixerChannel* channel = Open(NoiseWav("short.wav", 1100));
  channel->SetLoop(true);
  channel->Play();
  scheduler.advance(1085);
  channel->SetLoop(false);  // 15 ms of the pass remain
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].atMs, 1085u);
  EXPECT_FALSE(mixer->StopTimer().Enabled());
}

TEST_F(Sweep, NeverStopsAPausedOrLoopingChannel) {
  TDSMixerChannel* paused = Open(NoiseWav("a.wav", 1100));
  TDSMixerChannel* looping = Open(NoiseWav("b.wav", 1100));
  looping->SetLoop(true);
  paused->Play();
  looping->Play();
  scheduler.advance(500);
  paused->Pause();
  scheduler.advance(3000);
  EXPECT_TRUE(stops.empty());
  // Resumed, the paused one ends 600 ms later.
  paused->Play();
  scheduler.advance(700);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].sender, paused);
  EXPECT_GE(stops[0].atMs, 3500u + 580u);
  EXPECT_LE(stops[0].atMs, 3500u + 600u);
  EXPECT_TRUE(looping->Playing());
}

TEST_F(Sweep, AStopHandlerThatStartsANewChannelGetsItStoppedInTurn) {
  const std::string second = NoiseWav("b.wav", 1100);
  TDSMixerChannel* first = Open(NoiseWav("a.wav", 1100));
  TDSMixerChannel* next = nullptr;
  mixer->OnStop = [&](TDSMixerChannel* sender) {
    stops.push_back({sender, Elapsed()});
    if (sender != first) return;
    // Registered after the sweep began: only the inner sweep sees it, and its timer stands.
    next = Open(second);
    next->Play();
  };
  first->Play();
  scheduler.advance(3000);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[1].sender, next);
  EXPECT_GE(stops[1].atMs, stops[0].atMs + 1080u);
  EXPECT_LE(stops[1].atMs, stops[0].atMs + 1100u);
}

TEST_F(Sweep, ErrorsInsideATickGoToTheErrorHandlerAndTheTimersGoOn) {
  std::vector<std::string> errors;
  mixer->SetOnError([&](const std::exception& error) { errors.push_back(error.what()); });
  mixer->OnStop = [](TDSMixerChannel*) { throw std::runtime_error("handler failed"); };
  TDSMixerChannel* failing = Open(NoiseWav("a.wav", 1100));
  TDSMixerChannel* other = Open(ConstantWav("b.wav", 5000, 1000));
  failing->Play();
  other->Play();
  scheduler.advance(1200);
  EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
  EXPECT_FALSE(failing->Playing());
  other->Fade(200, -1000);
  scheduler.advance(300);
  EXPECT_EQ(other->Volume(), -1000);
  // The mixer still stops `other` when it goes; that failure is reported too.
  mixer.reset();
  EXPECT_EQ(errors, (std::vector<std::string>{"handler failed", "handler failed"}));
}

// The tick count wraps to 0 about 49.7 days after the system starts; ends and fades are compared
// by their signed distance, so a channel started just before the wrap ends when it should.
class AcrossTheTickWrap : public ChannelTest, public testing::Test {
 protected:
  AcrossTheTickWrap() : ChannelTest(0xFFFFFFFFu - 300) {}
};

TEST_F(AcrossTheTickWrap, AChannelStopsAtItsEnd) {
  TDSMixerChannel* channel = Open(NoiseWav("short.wav", 1100));
  channel->Play();
  EXPECT_LT(channel->EndTick(), 1000u);  // the end lies past the wrap
  scheduler.advance(1079);
  EXPECT_TRUE(channel->Playing());
  scheduler.advance(100);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_GE(stops[0].atMs, 1080u);
}

TEST_F(AcrossTheTickWrap, AFadeFollowsItsRamp) {
  TDSMixerChannel* channel = Open(ConstantWav("level.wav", 5000, 1000));
  channel->Play();
  channel->Fade(1000, -2000);
  scheduler.advance(500);
  EXPECT_EQ(channel->Volume(), -1000);
  EXPECT_TRUE(endFades.empty());
  scheduler.advance(500);
  ASSERT_EQ(endFades.size(), 1u);
  EXPECT_EQ(endFades[0].atMs, 1000u);
}

}  // namespace
}  // namespace turnova
