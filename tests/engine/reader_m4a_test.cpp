// M4A files, AAC and ALAC, written by ffmpeg at test time: the reader yields FFmpeg's own decode
// of each, from the first frame after the encoder's priming to the length the container states,
// and lands on exactly the frame a seek names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/audioio.h"
#include "engine/media_time.h"
#include "engine/wave_file.h"
#include "tests/engine/m4a_fixtures.h"
#include "tests/engine/reader_test_support.h"
#include "tests/support/message_of.h"

namespace turnova {
namespace {

using test::M4aFixture;
using test::MediaTime;

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

std::vector<std::int16_t> ReadAll(TAudioFileReader& reader) {
  return Samples(test::ReadToEnd(reader, 4000 * reader.Format().nBlockAlign));
}

// The reference the reader must match sample for sample: ffmpeg's decode of the file, with
// 24-bit ALAC rounded to 16 bits to the nearest, as the reader rounds every coded format.
std::vector<std::int16_t> Reference(const std::string& path, const M4aFixture& fixture) {
  if (fixture.bits == 16) return test::FfmpegDecode16(path);
  std::vector<std::int16_t> rounded;
  for (const std::int32_t sample : test::FfmpegDecode32(path)) {
    const std::int64_t value = (std::int64_t{sample} + 0x8000) >> 16;
    rounded.push_back(static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767)));
  }
  return rounded;
}

// The first sample where two runs differ, or -1.
std::ptrdiff_t FirstDifference(const std::vector<std::int16_t>& a,
                               const std::vector<std::int16_t>& b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The mean squared difference of the first channels of `decoded` and `source`, the decode
// shifted by `lag` frames.
double Misfit(const std::vector<std::int16_t>& decoded, const std::vector<std::int16_t>& source,
              int channels, int lag) {
  double sum = 0;
  int count = 0;
  for (std::size_t frame = 2048; frame + 2048 < source.size() / channels; ++frame) {
    const double d = decoded[(frame + lag) * channels] - source[frame * channels];
    sum += d * d;
    ++count;
  }
  return sum / count;
}

class ReaderM4a : public testing::TestWithParam<M4aFixture> {
 protected:
  void SetUp() override { test::WriteM4a(path_, GetParam()); }

  test::TempDir dir_;
  std::string path_ = dir_.File(std::string(GetParam().name) + ".m4a");
};

TEST_P(ReaderM4a, YieldsFfmpegsDecodeForTheStatedLength) {
  const M4aFixture& c = GetParam();
  TAudioFileReader reader(path_);
  const WAVEFORMATEX expected = PcmFormat(c.rate, c.channels, 16);
  EXPECT_EQ(std::memcmp(&reader.Format(), &expected, sizeof expected), 0)
      << "rate " << reader.Format().nSamplesPerSec << " channels " << reader.Format().nChannels
      << " bits " << reader.Format().wBitsPerSample;

  const std::int64_t stated = test::FfprobeDurationFrames(path_);
  // ALAC is lossless: every frame of the source is there, no more.
  if (std::string(c.codec) == "alac") {
    EXPECT_EQ(stated, test::M4aSourceFrames(c));
  }
  EXPECT_EQ(reader.MediaDuration(), MediaTime(stated, c.rate));

  const std::vector<std::int16_t> read = ReadAll(reader);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(stated) * c.channels);
  const std::vector<std::int16_t> reference = Reference(path_, c);
  // ffmpeg's decode goes on through the encoder's padding after the stated end.
  ASSERT_GE(reference.size(), read.size());
  EXPECT_EQ(FirstDifference(read, reference, read.size()), -1);
}

// Frame 0 is the source's frame 0: the encoder's priming is gone, and nothing more.
TEST_P(ReaderM4a, StartsWithTheSourcesFirstFrame) {
  const M4aFixture& c = GetParam();
  TAudioFileReader reader(path_);
  const std::vector<std::int16_t> read = ReadAll(reader);
  const std::vector<std::int16_t> source = test::M4aSourceSamples(c);
  ASSERT_GE(source.size(), read.size());
  if (std::string(c.codec) == "alac" && c.bits == 16) {
    EXPECT_EQ(FirstDifference(read, source, read.size()), -1);
    return;
  }
  const double atZero = Misfit(read, source, c.channels, 0);
  for (const int lag : {-2, -1, 1, 2}) {
    EXPECT_LT(atZero * 1.5, Misfit(read, source, c.channels, lag)) << "lag " << lag;
  }
}

// After a seek the reader yields what a straight decode has from that frame on, to the last
// one. Where the decoder makes noise up (AAC's noise substitution), its random numbers after a
// seek into the middle are not those of the straight decode: there the seek must land on the
// frame, the tones in step, and a seek back to the start must sound exactly as the first time.
TEST_P(ReaderM4a, SeeksLandOnTheSamplesOfAStraightDecode) {
  const M4aFixture& c = GetParam();
  TAudioFileReader reader(path_);
  const std::uint32_t rate = reader.Format().nSamplesPerSec;
  const int channels = reader.Format().nChannels;
  const std::vector<std::int16_t> full = ReadAll(reader);
  const std::int64_t frames = static_cast<std::int64_t>(full.size() / channels);
  for (const std::int64_t frame :
       {std::int64_t{1}, std::int64_t{1023}, std::int64_t{1024}, std::int64_t{4095},
        std::int64_t{4097}, std::int64_t{5000}, std::int64_t{12345}, frames / 2, frames - 1000,
        frames - 1, frames, std::int64_t{0}}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    reader.Seek(MediaTime(frame, rate));
    const std::vector<std::int16_t> rest = ReadAll(reader);
    const std::size_t offset = static_cast<std::size_t>(frame) * channels;
    ASSERT_EQ(rest.size() + offset, full.size());
    const std::vector<std::int16_t> expected(full.begin() + offset, full.end());
    if (!c.noiseSubstitution || frame == 0) {
      EXPECT_EQ(FirstDifference(rest, expected, rest.size()), -1);
    } else if (rest.size() / channels > 3 * 4096) {
      const double atFrame = Misfit(rest, expected, channels, 0);
      for (const int lag : {-1, 1}) {
        EXPECT_LT(atFrame * 1.5, Misfit(rest, expected, channels, lag)) << "lag " << lag;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderM4a,
    testing::Values(M4aFixture{"aac_44k_stereo", "aac", 44100, 2},
                    M4aFixture{"aac_44k_mono", "aac", 44100, 1},
                    M4aFixture{"aac_48k_stereo", "aac", 48000, 2},
                    M4aFixture{"aac_48k_mono_index_first", "aac", 48000, 1, 16, true},
                    M4aFixture{"aac_44k_stereo_noise_substitution", "aac", 44100, 2, 16, false,
                               true},
                    M4aFixture{"alac_44k_stereo", "alac", 44100, 2},
                    M4aFixture{"alac_48k_mono", "alac", 48000, 1},
                    M4aFixture{"alac24_48k_stereo", "alac", 48000, 2, 24},
                    M4aFixture{"alac24_44k_mono_index_first", "alac", 44100, 1, 24, true}),
    [](const testing::TestParamInfo<M4aFixture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace turnova

namespace turnova {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::vector<std::uint8_t> M4aBytes(const M4aFixture& fixture) {
  test::TempDir dir;
  const std::string path = dir.File("original.m4a");
  test::WriteM4a(path, fixture);
  return test::ReadBytes(path);
}

// A copy cut with ffmpeg from 50 ms on, without coding again: its edit list starts inside a
// packet, part of which the decoder skips.
TEST(ReaderM4aEdit, AnEditListStartingInsideAPacketIsFollowed) {
  test::TempDir dir;
  const std::string original = dir.File("original.m4a");
  const std::string cut = dir.File("cut.m4a");
  test::WriteM4a(original, M4aFixture{"aac", "aac", 44100, 2});
  test::CommandOutput("ffmpeg -nostdin -v error -y -ss 0.05 -i " + Quoted(original) + " -c copy " +
                      Quoted(cut));
  TAudioFileReader reader(cut);
  const std::int64_t stated = test::FfprobeDurationFrames(cut);
  EXPECT_EQ(reader.MediaDuration(), MediaTime(stated, 44100));
  const std::vector<std::int16_t> read = ReadAll(reader);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(stated) * 2);
  const std::vector<std::int16_t> reference = test::FfmpegDecode16(cut);
  ASSERT_GE(reference.size(), read.size());
  EXPECT_EQ(FirstDifference(read, reference, read.size()), -1);
  reader.Seek(MediaTime(100, 44100));
  const std::vector<std::int16_t> rest = ReadAll(reader);
  ASSERT_EQ(rest.size() + 200, read.size());
  EXPECT_EQ(
      FirstDifference(rest, std::vector<std::int16_t>(read.begin() + 200, read.end()), rest.size()),
      -1);
}

// A file whose index comes first, cut short as a download or a full disk leaves it: the reader
// states the length of the packets left whole and yields exactly those, as the whole file has
// them.
TEST(ReaderM4aCut, ACutFileYieldsWhatItHoldsWhole) {
  for (const M4aFixture& fixture : {M4aFixture{"aac", "aac", 44100, 2, 16, true},
                                    M4aFixture{"alac", "alac", 48000, 1, 16, true}}) {
    SCOPED_TRACE(fixture.name);
    test::TempDir dir;
    const std::string whole = dir.File("whole.m4a");
    const std::string cut = dir.File("cut.m4a");
    test::WriteM4a(whole, fixture);
    std::vector<std::uint8_t> bytes = test::ReadBytes(whole);
    bytes.resize(bytes.size() * 6 / 10);
    test::WriteBytes(cut, bytes);

    TAudioFileReader wholeReader(whole);
    const std::vector<std::int16_t> all = ReadAll(wholeReader);
    TAudioFileReader reader(cut);
    const std::int64_t frames =
        MediaTimeToFrame(reader.MediaDuration(), reader.Format().nSamplesPerSec);
    EXPECT_GT(frames, test::M4aSourceFrames(fixture) / 3);
    EXPECT_LT(frames, test::M4aSourceFrames(fixture) * 2 / 3);
    const std::vector<std::int16_t> read = ReadAll(reader);
    ASSERT_EQ(read.size(), static_cast<std::size_t>(frames) * fixture.channels);
    EXPECT_EQ(FirstDifference(read, all, read.size()), -1);
  }
}

struct BadM4a {
  const char* name;
  std::function<std::vector<std::uint8_t>()> content;
};

class ReaderBadM4a : public testing::TestWithParam<BadM4a> {};

// Refused with the reader's message and FFmpeg's own text for what went wrong.
TEST_P(ReaderBadM4a, IsRefusedWithTheReadersMessage) {
  test::TempDir dir;
  const std::string path = dir.File(GetParam().name);
  test::WriteBytes(path, GetParam().content());
  EXPECT_THAT(test::MessageOf([&] { TAudioFileReader reader(path); }),
              testing::MatchesRegex("DirectShow call failed: [0-9A-F]+\r.+"));
}

std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderBadM4a,
    testing::Values(
        BadM4a{"empty.m4a", [] { return std::vector<std::uint8_t>{}; }},
        BadM4a{"notes.m4a",
               [] {
                 const std::string text = "Just some notes, no sound.\n";
                 return std::vector<std::uint8_t>(text.begin(), text.end());
               }},
        BadM4a{"file_type_only.m4a",
               [] {
                 return Head(M4aBytes(M4aFixture{"aac", "aac", 44100, 2}), 20);
               }},
        // ffmpeg writes the index after the sound: half the file has none.
        BadM4a{
            "index_cut_off.m4a",
            [] {
              const std::vector<std::uint8_t> bytes = M4aBytes(M4aFixture{"aac", "aac", 44100, 2});
              return Head(bytes, bytes.size() / 2);
            }},
        BadM4a{"index_cut_off_alac.m4a",
               [] {
                 const std::vector<std::uint8_t> bytes =
                     M4aBytes(M4aFixture{"alac", "alac", 44100, 1});
                 return Head(bytes, bytes.size() - 100);
               }},
        BadM4a{"noise_after_file_type.m4a",
               [] {
                 std::vector<std::uint8_t> bytes =
                     Head(M4aBytes(M4aFixture{"aac", "aac", 44100, 2}), 32);
                 const std::vector<std::uint8_t> noise = test::NoiseBytes(20000, 4);
                 bytes.insert(bytes.end(), noise.begin(), noise.end());
                 return bytes;
               }}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

struct NamedContent {
  const char* name;
  const char* content;  // "m4a", "wav" or "mp3"
};

class ReaderM4aByContent : public testing::TestWithParam<NamedContent> {};

// The content decides, whatever the name says; a file named .m4a that is something else is
// still played by the decoder its content calls for.
TEST_P(ReaderM4aByContent, PlaysAsItsContentIs) {
  const NamedContent& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File(c.name);
  std::vector<std::int16_t> expected;
  if (std::string(c.content) == "m4a") {
    const M4aFixture fixture{"alac", "alac", 44100, 2};
    test::WriteM4a(path, fixture);
    expected = test::M4aSourceSamples(fixture);
  } else if (std::string(c.content) == "wav") {
    expected = test::SineFrames(441, 44100, 20000, 2, 0.2);
    WriteWaveFile(path, PcmFormat(44100, 2, 16), expected.data(), expected.size() * 2);
  } else {
    const std::vector<std::uint8_t> mp3 = test::ReadBytes(test::FixturePath("tone_44k_stereo.mp3"));
    test::WriteBytes(path, mp3);
    TAudioFileReader named(test::FixturePath("tone_44k_stereo.mp3"));
    expected = ReadAll(named);
  }
  TAudioFileReader reader(path);
  EXPECT_EQ(ReadAll(reader), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderM4aByContent,
                         testing::Values(NamedContent{"m4a_named.mp3", "m4a"},
                                         NamedContent{"m4a_named.wav", "m4a"},
                                         NamedContent{"m4a_unnamed", "m4a"},
                                         NamedContent{"wav_named.m4a", "wav"},
                                         NamedContent{"mp3_named.m4a", "mp3"}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// The decoder plays AAC and ALAC: an MP4 of MP3 audio is refused for want of such a stream.
TEST(ReaderM4aByContent, AnMp4OfAnotherCodingIsRefused) {
  test::TempDir dir;
  const std::string path = dir.File("mp3_inside.mp4");
  test::CommandOutput(
      "ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=0.3*sin(441*2*PI*t):s=44100:d=0.5' "
      "-c:a libmp3lame -f mp4 " +
      Quoted(path));
  EXPECT_EQ(test::MessageOf([&] { TAudioFileReader reader(path); }),
            "DirectShow call failed: 80040403\rNo stream can be found with the specified "
            "attributes.");
}

// A file named .m4a that nothing reads gets FFmpeg's text, not libsndfile's.
TEST(ReaderM4aByContent, NamedM4aThatNothingReadsGivesFfmpegsFailure) {
  test::TempDir dir;
  const std::string path = dir.File("noise.m4a");
  test::WriteBytes(path, test::NoiseBytes(20000, 8));
  EXPECT_THAT(test::MessageOf([&] { TAudioFileReader reader(path); }),
              testing::MatchesRegex("DirectShow call failed: 80044[0-9A-F]{3}\r.+"));
}

}  // namespace
}  // namespace turnova

namespace turnova {
namespace {

// Without the file type box first an MP4 container starts like nothing the head can tell (an
// old QuickTime layout): a name ending .m4a has FFmpeg try it, any other name leaves it to
// libsndfile, which refuses it.
TEST(ReaderM4aByContent, WithoutAFileTypeBoxTheNameDecides) {
  test::TempDir dir;
  const M4aFixture fixture{"alac", "alac", 44100, 2, 16, true};
  test::WriteM4a(dir.File("whole.m4a"), fixture);
  std::vector<std::uint8_t> bare = test::ReadBytes(dir.File("whole.m4a"));
  ASSERT_EQ(std::string(bare.begin() + 4, bare.begin() + 8), "ftyp");
  // The box becomes free space of the same size, so the sound stays where the index says.
  std::copy_n("free", 4, bare.begin() + 4);
  test::WriteBytes(dir.File("bare.m4a"), bare);
  test::WriteBytes(dir.File("bare.dat"), bare);

  TAudioFileReader reader(dir.File("bare.m4a"));
  EXPECT_EQ(ReadAll(reader), test::M4aSourceSamples(fixture));
  EXPECT_THAT(test::MessageOf([&] { TAudioFileReader refused(dir.File("bare.dat")); }),
              testing::MatchesRegex("DirectShow call failed: 80043[0-9A-F]{3}\r.+"));
}

}  // namespace
}  // namespace turnova
