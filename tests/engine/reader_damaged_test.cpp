// Damaged copies of good files, made the same way every run: each one either decodes, in whole
// frames and no further than the length the reader stated, or is refused with the reader's
// message. None may crash or read out of bounds (the sanitizer build checks the latter).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audioio.h"
#include "engine/media_time.h"
#include "engine/wave_file.h"
#include "tests/engine/m4a_fixtures.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

// 3000 frames of noise behind a matching header: 16-bit stereo gives 12000 bytes of samples. The
// sample width also serves as the noise's seed, so the bytes are the same in every run.
std::vector<std::uint8_t> Wav(std::uint16_t bits, std::uint16_t channels) {
  const WAVEFORMATEX format = PcmFormat(22050, channels, bits);
  const std::vector<std::uint8_t> samples = test::NoiseBytes(format.nBlockAlign * 3000, bits);
  const std::string header = WaveFileHeader(format, static_cast<std::uint32_t>(samples.size()));
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), samples.begin(), samples.end());
  return bytes;
}

std::vector<std::uint8_t> M4a(const test::M4aFixture& fixture) {
  test::TempDir dir;
  test::WriteM4a(dir.File("original.m4a"), fixture);
  return test::ReadBytes(dir.File("original.m4a"));
}

// The bytes come from a function so that ffmpeg and the fixture files are used when a test runs,
// not while the tests are being registered. The name is also the file name on disk, and its
// extension can influence which decoder the reader tries.
struct Original {
  const char* name;
  std::function<std::vector<std::uint8_t>()> bytes;
};

class ReaderDamagedCopy : public testing::TestWithParam<Original> {};

TEST_P(ReaderDamagedCopy, DecodesWithinItsStatedLengthOrIsRefused) {
  const std::vector<std::uint8_t> original = GetParam().bytes();
  test::TempDir dir;
  const std::string path = dir.File(GetParam().name);
  // One generator with a fixed seed serves all 60 copies, so a copy depends on every draw made
  // before it. Adding or removing a draw changes the damage in all later copies.
  std::mt19937 random(20261215);
  int decoded = 0;
  int refused = 0;
  for (int copy = 0; copy < 60; ++copy) {
    SCOPED_TRACE("copy " + std::to_string(copy));
    std::vector<std::uint8_t> bytes = original;
    // Between 1 and 12 bytes are overwritten, though two changes may hit the same place or write
    // the value already there.
    const int changes = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < changes; ++i) {
      // Since C++17 the right side of an assignment is evaluated first, so the new value is drawn
      // before the position, whichever compiler is used.
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    // Every third copy, 20 of the 60, is also cut to a random shorter length, which may be zero.
    if (copy % 3 == 0) bytes.resize(random() % bytes.size());
    test::WriteBytes(path, bytes);
    // Both the constructor and Read may raise, so a file that opens and fails halfway counts as
    // refused. An exception of another type is not caught and fails the test.
    try {
      TAudioFileReader reader(path);
      const WAVEFORMATEX& format = reader.Format();
      ASSERT_GT(format.nBlockAlign, 0);
      const std::int64_t statedFrames =
          MediaTimeToFrame(reader.MediaDuration(), format.nSamplesPerSec);
      // Bounded, so that a reader that never reaches its end fails instead of hanging.
      std::vector<std::uint8_t> block(4096 / format.nBlockAlign * format.nBlockAlign);
      std::int64_t bytesRead = 0;
      // With 3000 stated frames of 4 bytes, the loop gives up beyond 12004 bytes. That is already
      // past the stated length, so the check after the loop fails.
      while (bytesRead <= (statedFrames + 1) * format.nBlockAlign) {
        const std::uint32_t got =
            reader.Read(block.data(), static_cast<std::uint32_t>(block.size()));
        if (got == 0) break;
        ASSERT_EQ(got % format.nBlockAlign, 0u);
        bytesRead += got;
      }
      EXPECT_LE(bytesRead / format.nBlockAlign, statedFrames);
      ++decoded;
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), testing::MatchesRegex("DirectShow call failed: [0-9A-F]+\r.+"));
      ++refused;
    }
  }
  EXPECT_EQ(decoded + refused, 60);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderDamagedCopy,
    testing::Values(
        Original{"tagged.mp3",
                 [] { return test::ReadBytes(test::FixturePath("tone_44k_stereo.mp3")); }},
        Original{"untagged.mp3",
                 [] { return test::ReadBytes(test::FixturePath("tone_44k_stereo_notag.mp3")); }},
        Original{"id3.mp3",
                 [] { return test::ReadBytes(test::FixturePath("tone_22k_mono_id3.mp3")); }},
        Original{"pcm8.wav", [] { return Wav(8, 1); }},
        Original{"pcm16.wav", [] { return Wav(16, 2); }},
        Original{"pcm24.wav", [] { return Wav(24, 2); }},
        Original{"aac.m4a",
                 [] {
                   return M4a({"aac", "aac", 44100, 2});
                 }},
        Original{"aac_index_first.m4a",
                 [] {
                   // The 16 repeats the default width, given only so that the next value reaches
                   // indexFirst.
                   return M4a({"aac", "aac", 48000, 1, 16, true});
                 }},
        Original{"alac.m4a",
                 [] {
                   return M4a({"alac", "alac", 44100, 2});
                 }},
        Original{"alac24_index_first.m4a",
                 [] {
                   return M4a({"alac", "alac", 48000, 2, 24, true});
                 }}),
    [](const testing::TestParamInfo<Original>& info) {
      // Test names may not contain a dot, so "pcm8.wav" becomes "pcm8_wav". A name needs exactly
      // one dot for this to work.
      std::string name = info.param.name;
      name[name.find('.')] = '_';
      return name;
    });

}  // namespace
}  // namespace turnova
