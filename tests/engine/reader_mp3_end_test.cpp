// An MP3 ends where its frames do: noise or zeros after them, however much, add nothing, and a
// gap longer than the search for the frames after a break ends the track before it. Each damaged
// file decodes exactly as a clean one does, byte for byte and to the same length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/audioio.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fixture(const char* name) { return test::ReadBytes(test::FixturePath(name)); }

// Where frame `n` of a fixture starts, its frames counted from `first`. The fixtures' frames are
// 128 kbit/s at 44100 Hz: 417 bytes, one more when the header's padding bit is set.
std::size_t FrameStart(const Bytes& mp3, std::size_t first, int n) {
  std::size_t at = first;
  for (int frame = 0; frame < n; ++frame) at += 417 + ((mp3[at + 2] >> 1) & 1);
  return at;
}

Bytes Concatenated(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

Bytes Head(const Bytes& bytes, std::size_t size) { return {bytes.begin(), bytes.begin() + size}; }
Bytes From(const Bytes& bytes, std::size_t at) { return {bytes.begin() + at, bytes.end()}; }

struct DamagedMp3 {
  const char* name;
  // The damaged file, and the clean file it must decode as; `sparseSize` when nonzero extends the
  // damaged one with zeros to that size, without writing them.
  std::function<Bytes()> damaged;
  std::function<Bytes()> clean;
  off_t sparseSize = 0;
  // The decoded frame where a gap the damaged file steps over lies.
  std::int64_t gapAt = -1;
};

class ReaderMp3End : public testing::TestWithParam<DamagedMp3> {};

TEST_P(ReaderMp3End, DecodesAsTheCleanFile) {
  const DamagedMp3& c = GetParam();
  test::TempDir dir;
  const std::string damagedPath = dir.File("damaged.mp3");
  const std::string cleanPath = dir.File("clean.mp3");
  test::WriteBytes(damagedPath, c.damaged());
  if (c.sparseSize > 0) {
    ASSERT_EQ(truncate(damagedPath.c_str(), c.sparseSize), 0);
  }
  test::WriteBytes(cleanPath, c.clean());

  TAudioFileReader clean(cleanPath);
  TAudioFileReader damaged(damagedPath);
  EXPECT_EQ(damaged.MediaDuration(), clean.MediaDuration());
  const Bytes expected = test::ReadToEnd(clean, 4608);
  const Bytes decoded = test::ReadToEnd(damaged, 4608);
  EXPECT_EQ(decoded.size(), expected.size());
  // After a gap stepped over, the decoder starts afresh: the frames that drew on the bits of
  // frames before it (the bit reservoir, up to three frames) are heard otherwise.
  const std::size_t align = clean.Format().nBlockAlign;
  const auto gapAt = static_cast<std::size_t>(c.gapAt);
  for (std::size_t i = 0; i < std::min(decoded.size(), expected.size()); ++i) {
    if (c.gapAt >= 0 && i / align >= gapAt && i / align < gapAt + 4 * 1152) continue;
    ASSERT_EQ(decoded[i], expected[i]) << "frame " << i / align;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReaderMp3End,
    testing::Values(
        // Once gave 60 s of "audio" for 8 MB of noise.
        DamagedMp3{"noise_after_the_frames",
                   [] {
                     return Concatenated(Fixture("tone_44k_stereo_notag.mp3"),
                                         test::NoiseBytes(8 << 20, 31));
                   },
                   [] { return Fixture("tone_44k_stereo_notag.mp3"); }},
        // The Info tag's length gives way to the frames counted, so it does not hide the noise.
        DamagedMp3{"noise_after_the_frames_of_a_tagged_file",
                   [] {
                     return Concatenated(Fixture("tone_44k_stereo.mp3"),
                                         test::NoiseBytes(8 << 20, 32));
                   },
                   [] { return Fixture("tone_44k_stereo.mp3"); }},
        DamagedMp3{"noise_after_the_id3v1_tag",
                   [] {
                     return Concatenated(Fixture("tone_22k_mono_id3.mp3"),
                                         test::NoiseBytes(1 << 20, 33));
                   },
                   [] { return Fixture("tone_22k_mono_id3.mp3"); }},
        // Searched byte by byte, these once held the open for seconds.
        DamagedMp3{"hundreds_of_megabytes_of_zeros_after_the_frames",
                   [] { return Fixture("tone_44k_stereo_notag.mp3"); },
                   [] { return Fixture("tone_44k_stereo_notag.mp3"); }, off_t{300} << 20},
        // A gap within the search is stepped over: the frames after it are heard.
        DamagedMp3{"zeros_between_frames_within_the_search",
                   [] {
                     const Bytes mp3 = Fixture("tone_44k_stereo_notag.mp3");
                     const std::size_t at = FrameStart(mp3, 0, 12);
                     return Concatenated(Concatenated(Head(mp3, at), Bytes(60'000)), From(mp3, at));
                   },
                   [] { return Fixture("tone_44k_stereo_notag.mp3"); }, 0, 12 * 1152},
        // A longer one ends the track: what follows is not searched for.
        DamagedMp3{"zeros_between_frames_beyond_the_search",
                   [] {
                     const Bytes mp3 = Fixture("tone_44k_stereo_notag.mp3");
                     const std::size_t at = FrameStart(mp3, 0, 12);
                     return Concatenated(Concatenated(Head(mp3, at), Bytes(70'000)), From(mp3, at));
                   },
                   [] {
                     const Bytes mp3 = Fixture("tone_44k_stereo_notag.mp3");
                     return Head(mp3, FrameStart(mp3, 0, 12));
                   }},
        DamagedMp3{"noise_between_frames_beyond_the_search",
                   [] {
                     const Bytes mp3 = Fixture("tone_44k_stereo_notag.mp3");
                     const std::size_t at = FrameStart(mp3, 0, 20);
                     return Concatenated(Concatenated(Head(mp3, at), test::NoiseBytes(1 << 20, 34)),
                                         From(mp3, at));
                   },
                   [] {
                     const Bytes mp3 = Fixture("tone_44k_stereo_notag.mp3");
                     return Head(mp3, FrameStart(mp3, 0, 20));
                   }}),
    [](const testing::TestParamInfo<DamagedMp3>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace turnova
