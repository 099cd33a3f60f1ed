/*
 * Follows a mixer channel through its life: opening sizes its buffer, the first Play fills it
 * ahead, timers refill and stop it, and Destroy or the end of the mixer frees it. ChannelTest
 * supplies the mixer, the virtual clock and backend, the list of reported stops and the samples
 * heard. Time passes when a test calls scheduler.advance, which lets stop times be checked to the
 * millisecond. The mixer owns its channels, so the bare pointers here must not be used after
 * Destroy, a change of segment count or mixer.reset.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/wave_file.h"
#include "tests/engine/channel_test_support.h"
#include "tests/support/message_of.h"

namespace turnova {
namespace {

using test::MessageOf;

class Channel : public ChannelTest, public testing::Test {};

struct SizeCase {
  std::uint32_t rate;
  std::uint16_t bits;
  std::uint16_t channels;
  std::uint32_t segmentSize;
  std::uint32_t bufferSize;
};

// Channel already has testing::Test as a base, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second one.
class ChannelSizes : public Channel, public testing::WithParamInterface<SizeCase> {};

TEST_P(ChannelSizes, SegmentsHoldAQuarterSecondOfWholeFrames) {
  const SizeCase& size = GetParam();
  const std::uint32_t align = size.bits / 8 * size.channels;
  TDSMixerChannel* channel = Open(Wav("sizes.wav", size.rate, size.channels, size.bits,
                                      std::vector<std::uint8_t>(size.rate * align, 0x80)));
  EXPECT_EQ(channel->SegmentSize(), size.segmentSize);
  EXPECT_EQ(channel->BufferSize(), size.bufferSize);
  EXPECT_EQ(channel->Duration(), 1000u);
  const std::uint32_t rate = channel->Format().nSamplesPerSec;  // a packed field
  EXPECT_EQ(rate, size.rate);
  EXPECT_EQ(mixer->Channels(), std::vector<TDSMixerChannel*>{channel});
}

// A second of the first format is 44100 * 4 = 176400 bytes, a quarter 44100, and 12 segments make
// 529200. In the second, 22050 / 4 = 5512.5 is cut to the whole frame 5512, and 12 * 5512 = 66144.
INSTANTIATE_TEST_SUITE_P(Formats, ChannelSizes,
                         testing::Values(SizeCase{44100, 16, 2, 44100, 529200},
                                         SizeCase{22050, 8, 1, 5512, 66144}));

TEST_F(Channel, AnEmptyFileLeavesNoChannel) {
  const std::string path = Wav("empty.wav", 44100, 2, 16, {});
  const std::string message = MessageOf([&] { Open(path); });
  EXPECT_FALSE(message.empty());
  EXPECT_TRUE(mixer->Channels().empty());
  EXPECT_TRUE(stops.empty());
}

TEST_F(Channel, TheFirstPlayFillsEverySegmentAndTheTimeRing) {
  // Longer than the 3000 ms that 12 segments hold, so the prefill does not meet the end of the
  // file.
  TDSMixerChannel* channel = Open(NoiseWav("five.wav", 5000));
  EXPECT_EQ(channel->Staging(), nullptr);
  channel->Play();
  EXPECT_NE(channel->Staging(), nullptr);
  EXPECT_EQ(channel->SegmentsWritten(), 12u);
  const TDSMixerChannelTime& ring = channel->TimeRing();
  // Segment 0 adds its start and its end, every other segment its end.
  EXPECT_EQ(ring.NextSlot, 13);
  // Slot i pairs a byte position in the written sound with the time in the file, up to 529200
  // bytes and 3000 ms in slot 12.
  for (int i = 0; i <= 12; ++i) {
    EXPECT_EQ(ring.Positions[i], i * 44100) << i;
    EXPECT_EQ(ring.MediaTimes[i], i * 250) << i;
  }
  EXPECT_TRUE(mixer->RefillTimer().Enabled());
  EXPECT_EQ(channel->EndTick(), 0u);  // the end is not known yet
}

TEST_F(Channel, AShortFileWrapsInThePrefillAndStopsWhenItsEndIsHeard) {
  TDSMixerChannel* channel = Open(NoiseWav("short.wav", 1100));
  channel->Play();
  EXPECT_EQ(channel->EndMediaTime(), 1100);
  EXPECT_EQ(channel->EndTick(), scheduler.tickCount() + 1100);
  // One millisecond before the earliest stop allowed, 1100 - 20 = 1080.
  scheduler.advance(1079);
  EXPECT_TRUE(channel->Playing());
  scheduler.advance(100);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].sender, channel);
  // Up to 20 ms before the last sample is heard.
  EXPECT_GE(stops[0].atMs, 1080u);
  EXPECT_LE(stops[0].atMs, 1100u);
  EXPECT_FALSE(channel->Playing());
  EXPECT_EQ(channel->Position(), 0);
}

TEST_F(Channel, ALoopingShortFilePlaysOnUntilLoopIsSwitchedOff) {
  TDSMixerChannel* channel = Open(NoiseWav("short.wav", 1100));
  channel->SetLoop(true);
  channel->Play();
  scheduler.advance(1500);
  EXPECT_TRUE(stops.empty());
  EXPECT_NEAR(channel->Position(), 400, 1);
  // In the second pass: it stops at the end of this pass.
  channel->SetLoop(false);
  scheduler.advance(2000);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_GE(stops[0].atMs, 2180u);
  EXPECT_LE(stops[0].atMs, 2200u);
}

TEST_F(Channel, DoublingTheFrequencyHalvesTheRemainingTime) {
  TDSMixerChannel* channel = Open(NoiseWav("one-nine.wav", 1900));
  channel->Play();
  scheduler.advance(500);
  EXPECT_EQ(channel->Frequency(), 44100u);
  // The new rate must move a stop time already set at Play, from about 1900 to 500 + 700 = 1200.
  // The 20 ms lead stays clock time and is not scaled.
  channel->SetFrequency(88200);
  EXPECT_EQ(channel->Frequency(), 88200u);
  // 1400 ms of the file remain, heard in 700 ms.
  scheduler.advance(1000);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_GE(stops[0].atMs, 1180u);
  EXPECT_LE(stops[0].atMs, 1200u);
}

TEST_F(Channel, PanAndFrequencyBeforeTheFirstPlayAreLost) {
  std::vector<std::int16_t> samples;
  TDSMixerChannel* channel = Open(NoiseWav("noise.wav", 500, &samples));
  // Frequency reads 0 until the first Play. What is set before it is not remembered: Play starts
  // at the file's 44100 Hz and centred, so the samples heard equal those in the file.
  EXPECT_EQ(channel->Frequency(), 0u);
  channel->SetPan(10000);
  channel->SetFrequency(22050);
  channel->Play();
  EXPECT_EQ(channel->Frequency(), 44100u);
  scheduler.advance(100);
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), 4410u * 2);
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), samples.begin()));
}

TEST_F(Channel, PositionFollowsTheCursorWhilePlayingAndTheReaderWhileStopped) {
  TDSMixerChannel* channel = Open(NoiseWav("five.wav", 5000));
  EXPECT_EQ(channel->Position(), 0);
  channel->Play();
  scheduler.advance(1000);
  EXPECT_EQ(channel->Position(), 1000);
  channel->Pause();
  scheduler.advance(500);
  EXPECT_EQ(channel->Position(), 1000);
  // A new position stops a channel that is playing or paused, and Play must be called again to go
  // on from there.
  channel->SetPosition(2345);
  ASSERT_EQ(stops.size(), 1u);  // it was playing (paused counts)
  EXPECT_FALSE(channel->Playing());
  EXPECT_EQ(channel->Position(), 2345);
  // Writing the reader's own time changes nothing.
  channel->SetPosition(2345);
  EXPECT_EQ(stops.size(), 1u);
  // On a stopped channel this reports nothing but still goes back to the start.
  channel->Stop();
  EXPECT_EQ(stops.size(), 1u);
  EXPECT_EQ(channel->Position(), 0);
}

TEST_F(Channel, DestroyingAPlayingChannelStopsItOnce) {
  TDSMixerChannel* channel = Open(NoiseWav("noise.wav", 2000));
  mixer->OnStop = [this](TDSMixerChannel* sender) {
    stops.push_back({sender, Elapsed()});
    sender->Destroy();  // already under way: does nothing
  };
  channel->Play();
  scheduler.advance(300);
  channel->Destroy();
  EXPECT_EQ(stops.size(), 1u);
  EXPECT_TRUE(mixer->Channels().empty());
  scheduler.advance(300);  // no refill reaches the freed channel
}

TEST_F(Channel, TheMixerDestroysTheChannelsStillRegistered) {
  Open(NoiseWav("a.wav", 2000))->Play();
  Open(NoiseWav("b.wav", 2000));
  scheduler.advance(100);
  mixer.reset();
  // Only the playing one reports a stop.
  EXPECT_EQ(stops.size(), 1u);
  EXPECT_EQ(backend.RunningStreams(), 0u);
}

TEST_F(Channel, AStopHandlerMayPlayAnotherChannelWhileTheMixerIsDestroyed) {
  TDSMixerChannel* first = Open(NoiseWav("a.wav", 2000));
  TDSMixerChannel* second = Open(NoiseWav("b.wav", 2000));
  second->Play();
  // Destroyed last to first: the second one's handler starts the first, and fades it.
  mixer->OnStop = [&](TDSMixerChannel* sender) {
    stops.push_back({sender, Elapsed()});
    if (sender != second) return;
    first->Play();
    first->Fade(100, -1000);
  };
  mixer.reset();
  // The first channel plays by the time its turn comes, so it reports a stop as well; the handler
  // returns early for it.
  EXPECT_EQ(stops.size(), 2u);
}

TEST_F(Channel, ChangingTheBufferLengthDestroysEveryChannel) {
  Open(NoiseWav("a.wav", 2000));
  Open(NoiseWav("b.wav", 2000));
  // 3100 ms still makes 12 segments of 250 ms, so the channels stay; 3250 ms makes 13, which their
  // buffers do not fit.
  mixer->SetBufferLength(3100);
  EXPECT_EQ(mixer->Channels().size(), 2u);
  mixer->SetBufferLength(3250);
  EXPECT_TRUE(mixer->Channels().empty());
  TDSMixerChannel* channel = Open(NoiseWav("c.wav", 5000));
  EXPECT_EQ(channel->BufferSize(), 13u * 44100);
}

TEST_F(Channel, AFileThatYieldsNothingAfterRewindingIsFilledWithSilence) {
  // The file loses its sound after it was opened (cut short on its disk, say).
  const std::string path = ConstantWav("cut.wav", 1000, 12345);
  TDSMixerChannel* channel = Open(path);
  // Keeps the 44 bytes of header and drops the samples, so that later reads find no sound.
  std::filesystem::resize_file(path, 44);
  channel->Play();  // returns: the prefill does not spin on empty reads
  EXPECT_EQ(channel->SegmentsWritten(), 12u);
  scheduler.advance(500);
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), 22050u * 2);
  for (const std::int16_t sample : heard) ASSERT_EQ(sample, 0);
}

}  // namespace
}  // namespace turnova
