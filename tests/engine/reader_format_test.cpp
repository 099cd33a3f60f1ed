#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/audioio.h"
#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

using test::MediaTime;

void ExpectFormat(const WAVEFORMATEX& actual, const WAVEFORMATEX& expected) {
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
      << "channels " << actual.nChannels << " rate " << actual.nSamplesPerSec << " bits "
      << actual.wBitsPerSample << " block " << actual.nBlockAlign;
}

struct PcmCase {
  const char* name;
  std::uint32_t rate;
  std::uint16_t channels;
  std::uint16_t bits;
  std::int64_t frames;
};

class ReaderPcmWav : public testing::TestWithParam<PcmCase> {};

// Integer PCM comes out in the file's own format and sample bytes, to the last frame.
TEST_P(ReaderPcmWav, YieldsTheFilesOwnBytesAndExactLength) {
  const PcmCase& c = GetParam();
  test::TempDir dir;
  const WAVEFORMATEX format = PcmFormat(c.rate, c.channels, c.bits);
  const std::vector<std::uint8_t> samples =
      test::NoiseBytes(static_cast<std::size_t>(c.frames) * format.nBlockAlign, c.bits);
  const std::string path = dir.File("tone.wav");
  WriteWaveFile(path, format, samples.data(), samples.size());

  TAudioFileReader reader(path);
  ExpectFormat(reader.Format(), format);
  EXPECT_EQ(reader.MediaDuration(), MediaTime(c.frames, c.rate));
  EXPECT_EQ(reader.FileName(), path);
  EXPECT_EQ(test::ReadToEnd(reader, 1000 * format.nBlockAlign), samples);
  EXPECT_EQ(reader.CurrentTime(), reader.MediaDuration());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReaderPcmWav,
                         testing::Values(PcmCase{"u8_mono", 22050, 1, 8, 11032},
                                         PcmCase{"s16_stereo", 44100, 2, 16, 48510},
                                         PcmCase{"s24_stereo", 48000, 2, 24, 12345},
                                         PcmCase{"s32_mono", 96000, 1, 32, 5001}),
                         [](const auto& info) { return std::string(info.param.name); });

// Encodings without an integer PCM layout are decoded to 16-bit at the file's rate and channels.
TEST(ReaderOtherEncodings, DecodeTo16BitWithExactLength) {
  struct Case {
    int format;
    std::int64_t frames;
  };
  for (const Case c :
       {Case{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 7001}, Case{SF_FORMAT_WAV | SF_FORMAT_ULAW, 3003},
        Case{SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2002}}) {
    SCOPED_TRACE(c.format);
    test::TempDir dir;
    const std::string path = dir.File("tone");
    SF_INFO info{};
    info.samplerate = 32000;
    info.channels = 2;
    info.format = c.format;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(c.frames) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 200) / 100.0f - 1.0f;
    ASSERT_EQ(sf_writef_float(out, samples.data(), c.frames), c.frames);
    sf_close(out);

    TAudioFileReader reader(path);
    ExpectFormat(reader.Format(), PcmFormat(32000, 2, 16));
    EXPECT_EQ(reader.MediaDuration(), MediaTime(c.frames, 32000));
    EXPECT_EQ(test::ReadToEnd(reader, 4096).size(), static_cast<std::size_t>(c.frames) * 4);
  }
}

// Float samples beyond full scale are clipped, not wrapped round to the other sign.
TEST(ReaderOtherEncodings, FloatBeyondFullScaleClips) {
  test::TempDir dir;
  const std::string path = dir.File("loud.wav");
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr);
  const float samples[] = {0.5f, 1.5f, -1.5f, -0.25f};
  ASSERT_EQ(sf_writef_float(out, samples, 4), 4);
  sf_close(out);

  TAudioFileReader reader(path);
  std::int16_t decoded[4] = {};
  ASSERT_EQ(reader.Read(decoded, sizeof decoded), sizeof decoded);
  EXPECT_NEAR(decoded[0], 16384, 1);
  EXPECT_EQ(decoded[1], 32767);
  EXPECT_LE(decoded[2], -32767);
  EXPECT_NEAR(decoded[3], -8192, 1);
}

// A damaged last page leaves libsndfile without the length of an Ogg stream: the reader counts
// the frames itself, so the length is still that of what a full decode yields.
TEST(ReaderOtherEncodings, StreamWithoutKnownLengthIsCounted) {
  test::TempDir dir;
  const std::string path = dir.File("tone.ogg");
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
  std::vector<float> samples(44100 * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(i * 0.03f);
  ASSERT_EQ(sf_writef_float(out, samples.data(), 44100), 44100);
  sf_close(out);
  std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  const std::vector<std::uint8_t> noise = test::NoiseBytes(300, 13);
  std::copy(noise.begin(), noise.end(), bytes.end() - 300);
  test::WriteBytes(path, bytes);
  SF_INFO damaged{};
  SNDFILE* probe = sf_open(path.c_str(), SFM_READ, &damaged);
  ASSERT_NE(probe, nullptr);
  sf_close(probe);
  ASSERT_EQ(damaged.frames, SF_COUNT_MAX) << "libsndfile knows this length after all";

  TAudioFileReader reader(path);
  ExpectFormat(reader.Format(), PcmFormat(44100, 2, 16));
  const std::size_t decoded = test::ReadToEnd(reader, 4096).size();
  EXPECT_EQ(reader.MediaDuration(), MediaTime(static_cast<std::int64_t>(decoded / 4), 44100));
}

struct Mp3Case {
  const char* fixture;
  std::uint32_t rate;
  std::uint16_t channels;
  std::int64_t frames;  // the length of the tone that was encoded
};

class ReaderTaggedMp3 : public testing::TestWithParam<Mp3Case> {};

// With the Info tag's encoder delay and padding removed, an MP3 is exactly as long as what was
// encoded.
TEST_P(ReaderTaggedMp3, IsGaplessAndExactlyAsLongAsTheEncodedTone) {
  const Mp3Case& c = GetParam();
  TAudioFileReader reader(test::FixturePath(c.fixture));
  ExpectFormat(reader.Format(), PcmFormat(c.rate, c.channels, 16));
  EXPECT_EQ(reader.MediaDuration(), MediaTime(c.frames, c.rate));
  EXPECT_EQ(test::ReadToEnd(reader, 4608).size(),
            static_cast<std::size_t>(c.frames) * c.channels * 2);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderTaggedMp3,
                         testing::Values(Mp3Case{"tone_44k_stereo.mp3", 44100, 2, 33075},
                                         Mp3Case{"tone_22k_mono_id3.mp3", 22050, 1, 24255}));

// Without a length tag nothing says how long the stream is: the length must still be exactly
// what a full decode yields (the encoder's delay and padding stay in then).
TEST(ReaderMp3, WithoutLengthTagHasTheLengthOfAFullDecode) {
  TAudioFileReader reader(test::FixturePath("tone_44k_stereo_notag.mp3"));
  ExpectFormat(reader.Format(), PcmFormat(44100, 2, 16));
  const std::int64_t decodedFrames =
      static_cast<std::int64_t>(test::ReadToEnd(reader, 4608).size() / 4);
  EXPECT_GT(decodedFrames, 33075);
  EXPECT_EQ(reader.MediaDuration(), MediaTime(decodedFrames, 44100));
}

// A cut-off file keeps its Info tag, which then promises more than there is.
TEST(ReaderMp3, CutOffFileHasTheLengthOfWhatIsLeft) {
  test::TempDir dir;
  std::vector<std::uint8_t> bytes = test::ReadBytes(test::FixturePath("tone_44k_stereo.mp3"));
  bytes.resize(bytes.size() / 2);
  const std::string path = dir.File("cut.mp3");
  test::WriteBytes(path, bytes);

  TAudioFileReader reader(path);
  const std::int64_t decodedFrames =
      static_cast<std::int64_t>(test::ReadToEnd(reader, 4608).size() / 4);
  EXPECT_LT(decodedFrames, 33075);
  EXPECT_EQ(reader.MediaDuration(), MediaTime(decodedFrames, 44100));
}

// The content decides the decoder; the name's extension does not.
TEST(ReaderDetection, ContentDecidesOverExtension) {
  test::TempDir dir;
  const std::string mp3AsWav = dir.File("song.wav");
  std::filesystem::copy_file(test::FixturePath("tone_44k_stereo.mp3"), mp3AsWav);
  TAudioFileReader mp3(mp3AsWav);
  ExpectFormat(mp3.Format(), PcmFormat(44100, 2, 16));
  EXPECT_EQ(mp3.MediaDuration(), MediaTime(33075, 44100));

  const WAVEFORMATEX format = PcmFormat(11025, 1, 8);
  const std::vector<std::uint8_t> samples = test::NoiseBytes(5000, 7);
  const std::string wavAsMp3 = dir.File("song.mp3");
  WriteWaveFile(wavAsMp3, format, samples.data(), samples.size());
  TAudioFileReader wav(wavAsMp3);
  ExpectFormat(wav.Format(), format);
  EXPECT_EQ(test::ReadToEnd(wav, 512), samples);
}

// Junk before the first frame: the content does not start like MPEG audio, the name says it
// is, and the frames after the junk are found.
TEST(ReaderDetection, Mp3NameFindsFramesAfterJunk) {
  test::TempDir dir;
  std::vector<std::uint8_t> bytes(300, 0x20);
  const std::vector<std::uint8_t> mp3 = test::ReadBytes(test::FixturePath("tone_44k_stereo.mp3"));
  bytes.insert(bytes.end(), mp3.begin(), mp3.end());
  const std::string path = dir.File("junk.mp3");
  test::WriteBytes(path, bytes);

  TAudioFileReader reader(path);
  ExpectFormat(reader.Format(), PcmFormat(44100, 2, 16));
  EXPECT_EQ(reader.MediaDuration(), MediaTime(33075, 44100));
}

struct HeaderlessCase {
  const char* name;
  std::int64_t frames;
};

class ReaderHeaderless : public testing::TestWithParam<HeaderlessCase> {};

// Files without a header are known only by their name's extension: 3300 bytes of 8000 Hz mono
// mu-law, 4-bit ADPCM and GSM 6.10 (33 bytes a frame of 160 samples).
TEST_P(ReaderHeaderless, IsKnownByItsExtension) {
  test::TempDir dir;
  const std::string path = dir.File(GetParam().name);
  test::WriteBytes(path, std::vector<std::uint8_t>(3300, 0x55));
  TAudioFileReader reader(path);
  ExpectFormat(reader.Format(), PcmFormat(8000, 1, 16));
  EXPECT_EQ(reader.MediaDuration(), MediaTime(GetParam().frames, 8000));
}

INSTANTIATE_TEST_SUITE_P(Extensions, ReaderHeaderless,
                         testing::Values(HeaderlessCase{"voice.au", 3300},
                                         HeaderlessCase{"voice.vox", 6600},
                                         HeaderlessCase{"voice.gsm", 16000}),
                         [](const auto& info) { return std::string(info.param.name).substr(6); });

}  // namespace
}  // namespace turnova
