// The master tap: what the devices are handed, taken by a reader without holding the sound up.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/DDirectSound.h"
#include "engine/master_tap.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/sound_test_support.h"

namespace turnova {
namespace {

// Every block the source holds for `reader`, end to end from frame `first`, checking that none
// is missing.
std::vector<std::uint8_t> ReadOut(TapSource& source, std::size_t reader = MasterTap::kRecorder,
                                  std::uint64_t first = 0) {
  // Block positions are checked in bytes against what has been collected: with 4-byte frames, a
  // block starting 4410 frames after `first` must find 17640 bytes already there. A dropped block
  // would put firstFrame ahead of that.
  std::vector<std::uint8_t> all;
  TapRing::Block block;
  while (source.Ring(reader).Pop(block)) {
    EXPECT_EQ((block.firstFrame - first) * source.Format().nBlockAlign, all.size());
    all.insert(all.end(), block.bytes.begin(), block.bytes.end());
  }
  return all;
}

TEST(TapRing, DropsWholeBlocksWhenTheReaderLagsAndCountsThem) {
  // Two blocks of 300 bytes leave less than 300 of the 900 once their headers are counted, so the
  // third push has to fail. At 4 bytes a frame a block is 75 frames, hence the positions 0, 75,
  // 150 and 225.
  TapRing ring(900);
  const auto first = test::NoiseBytes(300, 1), second = test::NoiseBytes(300, 2),
             third = test::NoiseBytes(300, 3);
  EXPECT_TRUE(ring.Push(0, 7, first.data(), 300));
  EXPECT_TRUE(ring.Push(75, 8, second.data(), 300));
  // A third block and its header no longer fit: it goes whole, and the next frames leave a gap.
  EXPECT_FALSE(ring.Push(150, 9, third.data(), 300));
  EXPECT_EQ(ring.DroppedBlocks(), 1u);
  TapRing::Block block;
  ASSERT_TRUE(ring.Pop(block));
  EXPECT_EQ(block.firstFrame, 0u);
  EXPECT_EQ(block.tick, 7u);
  EXPECT_EQ(block.bytes, first);
  // Once read, the space is there again, and the blocks cross the ring's end intact.
  EXPECT_TRUE(ring.Push(225, 10, third.data(), 300));
  ASSERT_TRUE(ring.Pop(block));
  EXPECT_EQ(block.firstFrame, 75u);
  EXPECT_EQ(block.bytes, second);
  ASSERT_TRUE(ring.Pop(block));
  // Frames 150 to 224 went with the dropped block, so the position jumps from 75 to 225. That jump
  // is how a reader learns where sound is missing.
  EXPECT_EQ(block.firstFrame, 225u);
  EXPECT_EQ(block.bytes, third);
  EXPECT_FALSE(ring.Pop(block));
  EXPECT_TRUE(ring.Empty());
}

class Tapped : public testing::Test {
 protected:
  // The tap is set before the primary buffer plays, so a stream opened later feeds it from its
  // first frame. The noise lasts one second and loops, which keeps sound coming in the tests that
  // run longer.
  Tapped() {
    device.SetPrimaryFormat(PcmFormat(44100, 2, 16));
    device.Interface().SetTap(&tap);
    const auto noise = test::NoiseBytes(44100 * 4, 9);
    BufferHolding(device, PcmFormat(44100, 2, 16), noise.data(),
                  static_cast<std::uint32_t>(noise.size()))
        .Play(DSBPLAY_LOOPING);
  }

  // The order of the members matters: the backend and the tap's clock use the scheduler, and the
  // device uses the backend and the tap. Being declared last, the device is destroyed first, while
  // what it points to still exists.
  VirtualScheduler scheduler;
  VirtualSoundBackend backend{scheduler};
  MasterTap tap{[this] { return scheduler.tickCount(); }};
  TDirectSound device{backend, std::nullopt, 0};
};

TEST_F(Tapped, HoldsFrameForFrameWhatTheDeviceHeard) {
  tap.Listen(MasterTap::kRecorder, true);
  // Time passes before playback so that the opening tick has to be the moment the primary buffer
  // starts, not the start of the clock.
  scheduler.advance(250);
  device.Primary().Play(DSBPLAY_LOOPING);
  scheduler.advance(1500);
  const auto sources = tap.Sources();
  ASSERT_EQ(sources.size(), 1u);
  const auto& heard = backend.Recordings().back();
  EXPECT_EQ(sources[0]->OpenTick(), scheduler.tickCount() - 1500);
  const auto recorded = ReadOut(*sources[0]);
  // 1500 ms at 44100 Hz are 66150 frames, 264600 bytes. The exact size shows that nothing is
  // missing at either end.
  EXPECT_EQ(recorded.size(), 44100u * 3 / 2 * 4);
  EXPECT_TRUE(recorded == heard.bytes);
  EXPECT_EQ(tap.DroppedBlocks(), 0u);
}

TEST_F(Tapped, StampsEachBlockWithTheClockItWasRenderedBy) {
  tap.Listen(MasterTap::kRecorder, true);
  device.Primary().Play(DSBPLAY_LOOPING);
  std::vector<std::uint32_t> ticks;
  for (int step = 0; step < 3; ++step) {
    scheduler.advance(100);
    ticks.push_back(scheduler.tickCount());
  }
  const auto sources = tap.Sources();
  ASSERT_EQ(sources.size(), 1u);
  TapRing::Block block;
  // Each advance of 100 ms has to give a block of 4410 frames, stamped with the tick the clock
  // shows when that advance is over.
  for (const std::uint32_t tick : ticks) {
    ASSERT_TRUE(sources[0]->Ring(MasterTap::kRecorder).Pop(block));
    EXPECT_EQ(block.tick, tick);
    EXPECT_EQ(block.bytes.size(), 4410u * 4);
  }
  EXPECT_EQ(tap.LatestTick(), ticks.back());
}

TEST_F(Tapped, EachReaderTakesAllOfTheSoundFromRingsOfItsOwn) {
  tap.Listen(MasterTap::kRecorder, true);
  device.Primary().Play(DSBPLAY_LOOPING);
  scheduler.advance(400);
  // The second reader joins 400 ms into the stream, at frame 17640. Positions count from the start
  // of the stream and not from the reader's arrival, so ReadOut is given that frame as its
  // `first`.
  tap.Listen(MasterTap::kBroadcaster, true);
  scheduler.advance(600);
  const auto sources = tap.Sources();
  ASSERT_EQ(sources.size(), 1u);
  const auto& heard = backend.Recordings().back().bytes;
  EXPECT_TRUE(ReadOut(*sources[0], MasterTap::kRecorder) == heard);
  // The reader that came later starts where it started listening, and misses nothing after.
  const auto later = ReadOut(*sources[0], MasterTap::kBroadcaster, 44100 * 4 / 10);
  EXPECT_TRUE(
      std::equal(later.begin(), later.end(), heard.begin() + 44100 * 4 / 10 * 4, heard.end()));
  // The remaining 600 ms are 26460 frames, 105840 bytes. The comparison above it takes both ends
  // of both ranges, so a missing tail would fail there too.
  EXPECT_EQ(later.size(), 44100u * 6 / 10 * 4);
}

TEST_F(Tapped, TakesNothingWhileNoOneListensButKeepsCounting) {
  device.Primary().Play(DSBPLAY_LOOPING);
  scheduler.advance(1000);
  tap.Listen(MasterTap::kRecorder, true);
  scheduler.advance(500);
  const auto sources = tap.Sources();
  ASSERT_EQ(sources.size(), 1u);
  TapRing::Block block;
  ASSERT_TRUE(sources[0]->Ring(MasterTap::kRecorder).Pop(block));
  // The first block taken starts one second into the stream.
  EXPECT_EQ(block.firstFrame, 44100u);
  const auto& heard = backend.Recordings().back().bytes;
  // The block may be shorter than the 500 ms recorded since listening began, so the comparison
  // runs over the block's own length, from byte 176400 of the recording.
  EXPECT_TRUE(std::equal(block.bytes.begin(), block.bytes.end(), heard.begin() + 44100 * 4));
}

TEST_F(Tapped, ARestartedStreamFeedsANewSourceAndTheOldOneGoesOnceReadOut) {
  tap.Listen(MasterTap::kRecorder, true);
  device.Primary().Play(DSBPLAY_LOOPING);
  scheduler.advance(300);
  // The restart closes the first source and opens a second one for the same reader, without
  // another call of Listen. Frame positions start again at 0 in the new source, which ReadOut
  // checks through its default `first`.
  ASSERT_EQ(device.Interface().RestartStream(), DS_OK);
  scheduler.advance(200);
  auto sources = tap.Sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_TRUE(sources[0]->Closed());
  EXPECT_FALSE(sources[1]->Closed());
  EXPECT_EQ(sources[1]->OpenTick(), scheduler.tickCount() - 200);
  EXPECT_TRUE(ReadOut(*sources[0]) == backend.Recordings()[0].bytes);
  EXPECT_TRUE(ReadOut(*sources[1]) == backend.Recordings()[1].bytes);
  // The closed source has been read empty and the test lets go of its own handles. From then on
  // the tap is expected to list just the open one.
  sources.clear();
  EXPECT_EQ(tap.Sources().size(), 1u);
}

TEST_F(Tapped, ALaggingReaderLosesWholeBlocksAndTheSoundGoesOn) {
  // One second of sound is 176400 bytes, more than this tap's ring keeps unread, so blocks must be
  // dropped. It replaces the fixture's tap before playback starts, so the stream opens into the
  // small ring.
  MasterTap small{[this] { return scheduler.tickCount(); }, 44100};
  device.Interface().SetTap(&small);
  small.Listen(MasterTap::kRecorder, true);
  device.Primary().Play(DSBPLAY_LOOPING);
  scheduler.advance(1000);
  EXPECT_GT(small.DroppedBlocks(), 0u);
  EXPECT_EQ(backend.Recordings().back().bytes.size(), 44100u * 4);
  // What was kept are whole blocks, each as the device heard it at its place.
  const auto sources = small.Sources();
  TapRing::Block block;
  const auto& heard = backend.Recordings().back().bytes;
  // Gaps are allowed here, so ReadOut does not fit: each block is looked up in the recording at
  // its own firstFrame, 4 bytes a frame.
  while (sources[0]->Ring(MasterTap::kRecorder).Pop(block)) {
    EXPECT_TRUE(std::equal(block.bytes.begin(), block.bytes.end(),
                           heard.begin() + static_cast<std::ptrdiff_t>(block.firstFrame * 4)));
  }
}

}  // namespace
}  // namespace turnova
