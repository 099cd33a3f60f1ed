// A channel's start placed on a frame of the output, its short tempo nudges, its own gain and
// its position to the frame: what the virtual device heard.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/channel_test_support.h"

namespace turnova {
namespace {

class ChannelTiming : public ChannelTest, public testing::Test {
 protected:
  // The first frame from `from` on of what the device heard whose left sample is not silence.
  static std::size_t FirstSound(const std::vector<std::int16_t>& heard, std::size_t from = 0) {
    for (std::size_t i = 2 * from; i < heard.size(); i += 2) {
      if (heard[i] != 0) return i / 2;
    }
    return heard.size() / 2;
  }
};

TEST_F(ChannelTiming, ADelayedStartSoundsOnTheFrameItWasPlacedOn) {
  for (const std::uint64_t delay : {1ull, 441ull, 12345ull, 70000ull}) {
    SCOPED_TRACE(delay);
    TDSMixerChannel* channel = Open(ConstantWav("one.wav", 4000, 1000));
    const std::size_t heardBefore = Heard().size() / 2;
    channel->PlayAfter(delay);
    scheduler.advance(2000);
    EXPECT_EQ(FirstSound(Heard(), heardBefore) - heardBefore, delay);
    // The cursor waited as long: the file's frame under it counts from the first sound.
    const std::size_t heardNow = Heard().size() / 2;
    EXPECT_DOUBLE_EQ(channel->MediaFrame(), static_cast<double>(heardNow - heardBefore - delay));
    channel->Destroy();
  }
}

TEST_F(ChannelTiming, PlayStartsAtOnceAndAPlayingChannelIgnoresALaterDelay) {
  TDSMixerChannel* channel = Open(ConstantWav("one.wav", 4000, 1000));
  channel->Play();
  scheduler.advance(100);
  EXPECT_EQ(FirstSound(Heard()), 0u);
  channel->PlayAfter(44100);
  scheduler.advance(100);
  EXPECT_DOUBLE_EQ(channel->MediaFrame(), 8820);
}

TEST_F(ChannelTiming, ANudgeMovesTheTrackOnByExactlyTheFramesItGains) {
  struct Case {
    std::uint32_t frequency;
    std::uint64_t frames;
    double gained;
  };
  for (const Case& c :
       {Case{45000, 44100, 900}, Case{43200, 22050, -450}, Case{44101, 441, 0.01}}) {
    SCOPED_TRACE(c.frequency);
    TDSMixerChannel* channel = Open(NoiseWav("noise.wav", 6000));
    channel->Play();
    scheduler.advance(500);
    channel->Nudge(c.frequency, c.frames);
    scheduler.advance(1500);
    // Two seconds at the file's own rate, and what the nudge gained (whole frames passed).
    EXPECT_NEAR(channel->MediaFrame(), 88200 + c.gained, 1.0);
    // Afterwards it plays at its own frequency again.
    const double before = channel->MediaFrame();
    scheduler.advance(1000);
    EXPECT_NEAR(channel->MediaFrame() - before, 44100, 1.0);
    EXPECT_EQ(channel->Frequency(), 44100u);
    channel->Destroy();
  }
}

TEST_F(ChannelTiming, TheChannelsOwnGainLiftsOrLowersWhatIsHeard) {
  for (const double db : {6.0, -12.0, 0.0}) {
    SCOPED_TRACE(db);
    TDSMixerChannel* channel = Open(ConstantWav("one.wav", 2000, 1000));
    channel->SetGainDb(db);
    const std::size_t before = Heard().size();
    channel->Play();
    scheduler.advance(500);
    const std::vector<std::int16_t> heard = Heard();
    EXPECT_NEAR(heard[before + 1000], 1000 * std::pow(10.0, db / 20), 1.0);
    channel->Destroy();
  }
}

}  // namespace
}  // namespace turnova
