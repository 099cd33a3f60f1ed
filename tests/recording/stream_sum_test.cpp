// The sum of streams placed in time, as a sound server hears them on one device.
#include "recording/stream_sum.h"

#include <gtest/gtest.h>

namespace turnova {
namespace {

// Positions count stereo frames while the vectors hold interleaved samples, hence the halved
// sizes.
TEST(StreamSum, PlacesStreamsInTimeAndSaturatesTheirSum) {
  struct Case {
    const char* name;
    std::uint64_t secondAt;
    std::vector<std::int16_t> second;
    std::vector<std::int16_t> expected;
  };
  const std::vector<std::int16_t> first{1000, -1000, 30000, -30000};
  // The first stream fills frames 0 and 1. Starting at 3 leaves frame 2 silent. Starting at 1 adds
  // 30000 + 5000 = 35000, held at 32767, and -35000, held at -32768, instead of wrapping around.
  const Case cases[] = {
      {"after a gap", 3, {5, 6}, {1000, -1000, 30000, -30000, 0, 0, 5, 6}},
      {"overlapping", 1, {5000, -5000}, {1000, -1000, 32767, -32768}},
      {"inside", 0, {-1000, 1000}, {0, 0, 30000, -30000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamSum sum;
    EXPECT_EQ(sum.Add(0, first.data(), 2), 0u);
    EXPECT_EQ(sum.Add(c.secondAt, c.second.data(), c.second.size() / 2), 0u);
    std::vector<std::int16_t> out;
    sum.TakeUntil(c.expected.size() / 2, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(StreamSum, FramesForWhatWasTakenAreLateAndLeftOut) {
  StreamSum sum;
  // Without this the output would begin at frame 0; with it, taking until 11 gives the single
  // frame 10.
  sum.StartAtFirst();
  const std::vector<std::int16_t> frames{1, 1, 2, 2, 3, 3};
  sum.Add(10, frames.data(), 3);
  std::vector<std::int16_t> out;
  sum.TakeUntil(11, out);
  EXPECT_EQ(out, (std::vector<std::int16_t>{1, 1}));
  // Two of these three frames fall on what was taken.
  EXPECT_EQ(sum.Add(9, frames.data(), 3), 2u);
  // The late block covers frames 9 to 11, and just its third frame is still open: 3 is added to
  // the waiting 2 at frame 11. Taking replaces what `out` held before.
  sum.TakeUntil(13, out);
  EXPECT_EQ(out, (std::vector<std::int16_t>{2 + 3, 2 + 3, 3, 3}));
}

TEST(StreamSum, ABlockWhollyBeforeWhatWasTakenIsLeftOutWhole) {
  struct Case {
    const char* name;
    std::uint64_t at;
  };
  // A stream placed before the sum's front, as one that started late on its device: these
  // made the sum's room wrap round to an impossible size.
  const Case cases[] = {{"ending where the take ended", 8}, {"far before", 0}};
  const std::vector<std::int16_t> frames{1, 1, 2, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamSum sum;
    sum.StartAtFirst();
    sum.Add(10, frames.data(), 2);
    std::vector<std::int16_t> out;
    sum.TakeUntil(10, out);
    EXPECT_EQ(sum.Add(c.at, frames.data(), 2), 2u);
    sum.TakeUntil(12, out);
    EXPECT_EQ(out, frames);
  }
}

TEST(StreamSum, SoundTakenBackBeforeTheFirstTakeMovesTheStartOnToWhatRemains) {
  StreamSum sum;
  sum.StartAtFirst();
  const std::vector<std::int16_t> early{7, 8}, later{1, 2, 3, 4};
  sum.Add(100, early.data(), 1);
  sum.Add(150, later.data(), 2);
  // The early frame is moved to where the stream really played it.
  sum.Remove(100, early.data(), 1);
  EXPECT_EQ(sum.Taken(), 150u);
  sum.Add(152, early.data(), 1);
  std::vector<std::int16_t> out;
  sum.TakeUntil(153, out);
  EXPECT_EQ(out, (std::vector<std::int16_t>{1, 2, 3, 4, 7, 8}));
}

TEST(StreamSum, StartsWithTheFirstSoundWhenAsked) {
  StreamSum sum;
  sum.StartAtFirst();
  const std::vector<std::int16_t> frames{7, 8};
  sum.Add(44100, frames.data(), 1);
  // The taken position moves to the first sound before anything is taken, so no second of silence
  // comes ahead of it.
  EXPECT_EQ(sum.Taken(), 44100u);
  std::vector<std::int16_t> out;
  sum.TakeUntil(44101, out);
  EXPECT_EQ(out, frames);
}

}  // namespace
}  // namespace turnova
