// Every container libsndfile reads here, holding a quiet tone: what the reader yields is, sample
// for sample, libsndfile's own decode of the file, in the format the reader reports (the file's
// own bytes where the container stores its samples plainly, 16-bit PCM otherwise), and it is the
// tone that was written.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audioio.h"
#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

constexpr double kToneHz = 441.0;
constexpr double kToneAmplitude = 0.1;  // -20 dBFS

struct ContainerCase {
  const char* name;
  const char* extension;
  int format;
  std::uint32_t rate;
  std::uint16_t channels;
  std::uint16_t bits;  // of what the reader yields
};

// Writes one second of the tone in `c`'s format; false when libsndfile cannot write it.
bool WriteTone(const std::string& path, const ContainerCase& c) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(c.rate);
  info.channels = c.channels;
  info.format = c.format;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  if (out == nullptr) return false;
  std::vector<double> samples;
  for (std::uint32_t i = 0; i < c.rate; ++i) {
    const double value = kToneAmplitude * std::sin(2 * std::numbers::pi * kToneHz * i / c.rate);
    samples.insert(samples.end(), c.channels, value);
  }
  const bool written = sf_writef_double(out, samples.data(), c.rate) == c.rate;
  sf_close(out);
  return written;
}

// libsndfile's decode of the whole file, each sample scaled to a signed integer of `bits` bits
// and rounded to the nearest as the reader does (integer sources come out exact).
std::vector<std::int64_t> ReferenceDecode(const std::string& path, unsigned bits) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<double> decoded(4096 * static_cast<std::size_t>(info.channels));
  std::vector<std::int64_t> samples;
  const double scale = std::ldexp(1.0, static_cast<int>(bits) - 1);
  sf_count_t got = 0;
  while ((got = sf_readf_double(file, decoded.data(), 4096)) > 0) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(got * info.channels); ++i) {
      samples.push_back(
          std::clamp<std::int64_t>(std::llrint(decoded[i] * scale), -scale, scale - 1));
    }
  }
  sf_close(file);
  return samples;
}

// The reader's bytes as signed samples of its format.
std::vector<std::int64_t> Samples(const std::vector<std::uint8_t>& bytes, unsigned bits) {
  std::vector<std::int64_t> samples;
  const std::size_t width = bits / 8;
  for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
    if (bits == 8) {
      samples.push_back(static_cast<std::int64_t>(bytes[at]) - 128);
      continue;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, &bytes[at], width);
    const unsigned shift = 32 - bits;
    samples.push_back(static_cast<std::int32_t>(value << shift) >> shift);
  }
  return samples;
}

class ReaderContainer : public testing::TestWithParam<ContainerCase> {};

TEST_P(ReaderContainer, YieldsLibsndfilesDecodeOfTheTone) {
  const ContainerCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.File(std::string("tone.") + c.extension);
  ASSERT_TRUE(WriteTone(path, c)) << sf_strerror(nullptr);
  const std::vector<std::int64_t> reference = ReferenceDecode(path, c.bits);
  ASSERT_FALSE(reference.empty());

  TAudioFileReader reader(path);
  const WAVEFORMATEX expected = PcmFormat(c.rate, c.channels, c.bits);
  EXPECT_EQ(std::memcmp(&reader.Format(), &expected, sizeof expected), 0)
      << "rate " << reader.Format().nSamplesPerSec << " channels " << reader.Format().nChannels
      << " bits " << reader.Format().wBitsPerSample;
  const std::int64_t frames = static_cast<std::int64_t>(reference.size() / c.channels);
  EXPECT_EQ(reader.MediaDuration(), test::MediaTime(frames, c.rate));
  const std::vector<std::int64_t> read = Samples(test::ReadToEnd(reader, 4096 * 24), c.bits);
  ASSERT_EQ(read.size(), reference.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    ASSERT_EQ(read[i], reference[i]) << "sample " << i << " of " << read.size();
  }

  // And the reference is the tone: its pitch on the first channel, at its level.
  std::vector<std::int16_t> first;
  double power = 0;
  const double fullScale = std::ldexp(1.0, c.bits - 1);
  for (std::size_t i = 0; i < read.size(); i += c.channels) {
    const double value = static_cast<double>(read[i]) / fullScale;
    first.push_back(static_cast<std::int16_t>(std::lrint(value * 32767)));
    power += value * value;
  }
  EXPECT_NEAR(test::ToneFrequency(first, c.rate), kToneHz, 1.0);
  EXPECT_NEAR(std::sqrt(power / static_cast<double>(first.size())), kToneAmplitude / std::sqrt(2),
              0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReaderContainer,
    testing::Values(
        ContainerCase{"wav_u8", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 22050, 1, 8},
        ContainerCase{"wav_pcm16", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 16},
        ContainerCase{"wav_pcm24", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 24},
        ContainerCase{"wav_pcm32", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 44100, 1, 32},
        ContainerCase{"wavex_pcm16", "wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 44100, 2, 16},
        ContainerCase{"w64_pcm24", "w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 44100, 2, 24},
        ContainerCase{"rf64_pcm16", "rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 44100, 2, 16},
        ContainerCase{"aiff_pcm16", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, 16},
        ContainerCase{"aiff_pcm24", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 48000, 1, 16},
        ContainerCase{"aifc_little_endian_pcm16", "aifc",
                      SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 44100, 2, 16},
        ContainerCase{"caf_pcm16", "caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44100, 2, 16},
        ContainerCase{"caf_little_endian_pcm24", "caf",
                      SF_FORMAT_CAF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE, 44100, 2, 24},
        ContainerCase{"caf_alac16", "caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 44100, 2, 16},
        ContainerCase{"flac_pcm8", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, 22050, 1, 16},
        ContainerCase{"flac_pcm16", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 16},
        ContainerCase{"flac_pcm24", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 2, 16},
        ContainerCase{"ogg_vorbis", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 16},
        ContainerCase{"ogg_opus", "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, 16}),
    [](const testing::TestParamInfo<ContainerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace turnova
