// What a channel sounds like, heard through the virtual backend.
#include <gtest/gtest.h>

#include "tests/engine/channel_test_support.h"

namespace turnova {
namespace {

class HeardChannel : public ChannelTest, public testing::Test {};

// Positions and lengths count stereo frames, so each is doubled to index the interleaved samples:
// frame 44100 starts at sample 88200. Both vectors must hold the whole range, because std::equal
// reads it without looking at their ends.
bool SameFrames(const std::vector<std::int16_t>& heard, std::size_t heardFrame,
                const std::vector<std::int16_t>& file, std::size_t fileFrame, std::size_t frames) {
  return std::equal(heard.begin() + 2 * heardFrame, heard.begin() + 2 * (heardFrame + frames),
                    file.begin() + 2 * fileFrame);
}

TEST_F(HeardChannel, AStereoFileIsHeardBitIdenticalFromFirstToLastFrame) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("five.wav", 5000, &file));
  channel->SetLoop(true);  // so the mixer does not cut the last 20 ms
  channel->Play();
  // Exactly one pass: 5000 ms at 44.1 frames a millisecond are 220500 frames, so the length can be
  // compared as well as the content.
  scheduler.advance(5000);
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), file.size());
  EXPECT_TRUE(heard == file);
}

TEST_F(HeardChannel, WithoutLoopItPlaysTheFileAndThenSilence) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("two.wav", 2000, &file));
  channel->Play();
  scheduler.advance(2500);
  ASSERT_EQ(stops.size(), 1u);
  // The channel started at time 0, so its stop time is also a place in the stream: 1980 ms gives
  // frame 87318. That is 882 frames, or 20 ms, short of 88200 and the earliest stop accepted
  // below.
  const std::size_t stoppedFrame = stops[0].atMs * 441 / 10;
  EXPECT_GE(stoppedFrame, 88200u - 882);
  const auto heard = Heard();
  EXPECT_TRUE(SameFrames(heard, 0, file, 0, stoppedFrame));
  for (std::size_t i = 2 * stoppedFrame; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0);
}

TEST_F(HeardChannel, ALoopedShortFileGoesOnWithoutGapOrClickAtTheSeam) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("short.wav", 1100, &file));
  channel->SetLoop(true);
  channel->Play();
  scheduler.advance(4000);
  const auto heard = Heard();
  const std::size_t frames = file.size() / 2;
  ASSERT_EQ(heard.size(), 176400u * 2);
  // 1100 ms are 48510 frames, so passes start at 0, 48510, 97020 and 145530; the last is cut to
  // the 30870 frames left of 176400.
  for (std::size_t frame = 0; frame < heard.size() / 2; frame += frames) {
    const std::size_t count = std::min(frames, heard.size() / 2 - frame);
    ASSERT_TRUE(SameFrames(heard, frame, file, 0, count)) << "pass at frame " << frame;
  }
}

TEST_F(HeardChannel, AShortFileIsHeardWholeWhenTheDeviceStallsAsItStarts) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("short.wav", 1100, &file));
  const std::uint64_t playedAt = Elapsed();
  channel->Play();
  backend.Stall(500);
  scheduler.advance(3000);
  ASSERT_EQ(stops.size(), 1u);
  // Stopped up to 20 ms before the end is heard: the stall's half second later than usual.
  EXPECT_GE(stops[0].atMs - playedAt, 1580u);
  EXPECT_LE(stops[0].atMs - playedAt, 1600u);
  const auto heard = Heard();
  // The stop may come up to 20 ms early, so the last 882 frames are left out and 47628 of the
  // 48510 are compared.
  const std::size_t lastFrames = 44100 * 20 / 1000;
  ASSERT_GE(heard.size() / 2, file.size() / 2 - lastFrames);
  EXPECT_TRUE(SameFrames(heard, 0, file, 0, file.size() / 2 - lastFrames));
}

TEST_F(HeardChannel, ASeekPlaysFromTheNewPlace) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("five.wav", 5000, &file));
  channel->Play();
  scheduler.advance(1000);
  channel->SetPosition(3000);
  channel->Play();
  scheduler.advance(1000);
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), 88200u * 2);
  EXPECT_TRUE(SameFrames(heard, 0, file, 0, 44100));
  // The seek came at heard frame 44100, and 3000 ms into the file is frame 132300, so the new
  // place must follow the old sound with no frame between.
  EXPECT_TRUE(SameFrames(heard, 44100, file, 132300, 44100));
  EXPECT_EQ(channel->Position(), 4000);
}

TEST_F(HeardChannel, PauseHaltsTheSoundAndPlayResumesWhereItHalted) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("five.wav", 5000, &file));
  channel->Play();
  scheduler.advance(500);
  channel->Pause();
  scheduler.advance(500);
  channel->Play();
  scheduler.advance(500);
  const auto heard = Heard();
  EXPECT_TRUE(SameFrames(heard, 0, file, 0, 22050));
  for (std::size_t i = 2 * 22050; i < 2 * 44100; ++i) ASSERT_EQ(heard[i], 0);
  // The pause takes up 22050 heard frames but none of the file, so heard frame 44100 continues at
  // file frame 22050.
  EXPECT_TRUE(SameFrames(heard, 44100, file, 22050, 22050));
}

// Unsigned 8-bit samples centre on 128, so 0xC0, which is 192, lies 64 / 128 above it: 16384 in 16
// bits.
TEST_F(HeardChannel, AnEightBitMonoFileAtHalfTheRateIsResampledToTheDevice) {
  // 22050 Hz 8-bit mono, a constant level of +64 steps of 128.
  TDSMixerChannel* channel =
      Open(Wav("low.wav", 22050, 1, 8, std::vector<std::uint8_t>(22050, 0xC0)));
  channel->SetLoop(true);
  channel->Play();
  scheduler.advance(1000);
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), 44100u * 2);
  // Past the resampler's first kernel width, both sides sit at half scale.
  for (std::size_t i = 200; i < heard.size(); ++i) ASSERT_NEAR(heard[i], 16384, 16) << i;
}

}  // namespace
}  // namespace turnova
