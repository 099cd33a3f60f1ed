// What a mixer refuses, and what it never runs out of.
#include <gtest/gtest.h>

#include "tests/engine/channel_test_support.h"
#include "tests/support/message_of.h"

namespace turnova {
namespace {

const char* const kInvalidParameter =
    "DirectSound call failed: 80070057\rAn invalid parameter was passed to the returning function.";

class MixerLimits : public ChannelTest, public testing::Test {};

TEST_F(MixerLimits, FilesAtRatesOrSizesNoBufferTakesAreRefusedWithoutDisturbingOtherChannels) {
  std::vector<std::int16_t> music;
  TDSMixerChannel* playing = Open(NoiseWav("music.wav", 2000, &music));
  playing->SetLoop(true);
  playing->Play();
  // In the first case a frame is 32 * 32 / 8 = 128 bytes, so three seconds take 4294967808 bytes,
  // which is 512 once cut to 32 bits. The rates 200001 and 99 lie one step outside the range whose
  // edges the next test plays.
  struct Header {
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint16_t bits;
    std::size_t bytes;
  };
  // The first wraps the buffer size round 32 bits when worked out narrow.
  for (const Header& header :
       {Header{11184812, 32, 32, 1400 * 1024}, Header{4000000, 2, 16, 64000},
        Header{200001, 2, 16, 64000}, Header{99, 2, 16, 4000}, Header{1, 1, 8, 4000}}) {
    SCOPED_TRACE(testing::Message() << header.rate << " Hz, " << header.channels << " channels");
    const std::string path = Wav("crafted.wav", header.rate, header.channels, header.bits,
                                 test::NoiseBytes(header.bytes, header.rate));
    EXPECT_EQ(test::MessageOf([&] { Open(path); }), kInvalidParameter);
    // A refused file must not stay registered: only the music is left in the list.
    EXPECT_EQ(mixer->Channels().size(), 1u);
    scheduler.advance(300);
  }
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), 1500u * 441 / 10 * 2);
  // Five rounds of 300 ms make 1500 ms, less than the 2000 ms of music, so the comparison stays
  // inside the first pass and any gap caused by a refusal would show.
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), music.begin()));
}

TEST_F(MixerLimits, TheEdgesOfTheRateRangePlay) {
  for (const std::uint32_t rate : {100u, 200000u}) {
    SCOPED_TRACE(rate);
    TDSMixerChannel* channel =
        Open(Wav("edge.wav", rate, 2, 16, test::NoiseBytes(rate * 4, rate)));  // one second
    channel->Play();
    // A fifth of the one-second file, so the channel must still be playing at either rate.
    scheduler.advance(200);
    EXPECT_TRUE(channel->Playing());
    channel->Destroy();
  }
}

TEST_F(MixerLimits, AThousandChannelsPlayedAndFreedInTurnNeverRunOut) {
  const std::string path = NoiseWav("short.wav", 300);
  for (int i = 0; i < 1000; ++i) {
    TDSMixerChannel* channel = Open(path);
    channel->Play();
    scheduler.advance(10);
    ASSERT_TRUE(channel->Playing()) << "channel " << i;
    // Freed while still playing, so each round has to give back everything a running channel holds
    // before the next one opens.
    channel->Destroy();
  }
  EXPECT_TRUE(mixer->Channels().empty());
}

}  // namespace
}  // namespace turnova
