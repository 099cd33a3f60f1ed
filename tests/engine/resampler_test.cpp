// The resampler of the software mixer: how clean a tone comes out at every playback frequency,
// how flat its band is, what it keeps out of the output's band, and where it leaves the cursor.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "engine/dsound.h"
#include "engine/polyphase_dot.h"
#include "engine/secondary_buffer.h"
#include "engine/software_mixer.h"
#include "engine/wave_file.h"
#include "tests/engine/resampled_tone.h"

namespace turnova {
namespace {

constexpr std::uint32_t kRate = ResampledTone::kRate;

struct SnrCase {
  std::uint32_t frequency;  // for a file at 44100 Hz, on a 44100 Hz output
  double toneHz;
  double minimumDb;
};

class ResamplerSnr : public testing::TestWithParam<SnrCase> {};

TEST_P(ResamplerSnr, AToneComesOutCleanAtEveryFrequency) {
  const ResampledTone tone(GetParam().toneHz, GetParam().frequency);
  const double snr = tone.SnrDb(tone.Mixed());
  EXPECT_GE(snr, GetParam().minimumDb)
      << GetParam().toneHz << " Hz at frequency " << GetParam().frequency;
}

// A 1 kHz tone at the ends of the frequency range, half and double speed, and the pitch moves of
// a deck and of a 48 kHz file between them; then tones heard near 18 kHz, where the weights
// between two phases of the kernel are furthest from the exact ones.
INSTANTIATE_TEST_SUITE_P(Frequencies, ResamplerSnr,
                         testing::Values(SnrCase{100, 1000, 96}, SnrCase{22050, 1000, 96},
                                         SnrCase{33075, 1000, 96}, SnrCase{42998, 1000, 96},
                                         SnrCase{43000, 1000, 96}, SnrCase{44100, 1000, 96},
                                         SnrCase{47628, 1000, 96}, SnrCase{48000, 1000, 96},
                                         SnrCase{66150, 1000, 96}, SnrCase{88200, 1000, 96},
                                         SnrCase{200000, 1000, 96}, SnrCase{100, 18000, 96},
                                         SnrCase{42998, 18000, 96}, SnrCase{48000, 16500, 96},
                                         SnrCase{88200, 9000, 96}, SnrCase{200000, 4000, 96}));

TEST(ResamplerBend, APitchBendAcrossTheOutputRateStaysClean) {
  // A slider moved from 40,001 to 48,153 Hz and back, a step every 256 frames, so the kernel
  // goes from its own width to a wider one and back (44,100 Hz itself is never met: there the
  // fraction of a frame would be dropped).
  std::vector<ResampledTone::Block> blocks;
  for (int k = 0; k < 64; ++k) {
    const int rise = k < 32 ? k : 63 - k;
    blocks.push_back({static_cast<std::uint32_t>(40001 + 263 * rise), 256});
  }
  const ResampledTone tone(1000, kRate);
  const std::vector<double> output = tone.MixedInBlocks(blocks);
  // Where each output frame reads the tone: every frame moves it on by the block's frequency
  // in steps of 1 / 44100 of a frame.
  double signal = 0;
  double error = 0;
  std::uint64_t steps = 0;
  std::size_t frame = 0;
  for (const ResampledTone::Block& block : blocks) {
    for (std::uint32_t i = 0; i < block.frames; ++i, ++frame, steps += block.frequency) {
      // Past the start, where the resampler begins from silence.
      if (frame < 400) continue;
      const double expected = tone.At(static_cast<double>(steps) / kRate);
      signal += expected * expected;
      error += (output[frame] - expected) * (output[frame] - expected);
    }
  }
  EXPECT_GE(10.0 * std::log10(signal / error), 96.0);
}

constexpr std::array<double, 9> kTones = {20, 100, 1000, 5000, 10000, 15000, 18000, 19000, 20000};

class ResamplerBand : public testing::TestWithParam<std::uint32_t> {};

TEST_P(ResamplerBand, TonesUpTo20kHzKeepTheirLevelWithinATenthOfADecibel) {
  const std::uint32_t frequency = GetParam();
  int measured = 0;
  for (const double hz : kTones) {
    const ResampledTone tone(hz, frequency);
    // Up to 20 kHz in the file and as heard.
    if (hz * tone.Step() > 20000) continue;
    ++measured;
    EXPECT_NEAR(tone.GainDb(tone.Mixed()), 0.0, 0.1) << hz << " Hz at frequency " << frequency;
  }
  EXPECT_GT(measured, 0);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, ResamplerBand,
                         testing::Values(22050, 42998, 47628, 48000, 66150, 88200, 200000));

class ResamplerStopBand : public testing::TestWithParam<std::uint32_t> {};

TEST_P(ResamplerStopBand, TonesPlayedAbove24kHzAreKeptOutOfTheOutput) {
  const std::uint32_t frequency = GetParam();
  int measured = 0;
  for (const double hz : kTones) {
    const ResampledTone tone(hz, frequency);
    // Folded back below 20 kHz at 44.1 kHz if they got through.
    if (hz * tone.Step() < 24100) continue;
    ++measured;
    EXPECT_LT(tone.LevelDb(tone.Mixed()), -100.0) << hz << " Hz at frequency " << frequency;
  }
  EXPECT_GT(measured, 0);
}

// Speed-ups that take some of the tones above 24.1 kHz.
INSTANTIATE_TEST_SUITE_P(Frequencies, ResamplerStopBand, testing::Values(66150, 88200, 200000));

TEST(ResamplerOutputRate, ABufferThatBecomesFasterThanANewOutputRateIsBandLimitedToo) {
  // Given 88.2 kHz on an 88.2 kHz output, then the output restarted at 44.1 kHz: an 18 kHz tone
  // is now played at 36 kHz, far above the new output's band, and must not fold back into it.
  const ResampledTone tone(18000, 88200, 88200);
  EXPECT_LT(tone.LevelDb(tone.Mixed()), -100.0);
}

// Output frames rendered, or skipped as a silent device does, in blocks of uneven sizes.
void Play(SoftwareMixer& mixer, std::uint32_t frames) {
  constexpr std::array<std::uint32_t, 5> kBlocks = {1, 511, 512, 1000, 37};
  std::vector<std::int16_t> out(2 * 1000);
  for (std::uint32_t block = 0; frames > 0; ++block) {
    const std::uint32_t size = std::min(frames, kBlocks[block % kBlocks.size()]);
    if (block % 3 == 2) {
      mixer.Skip(size);
    } else {
      mixer.Render(out.data(), size);
    }
    frames -= size;
  }
}

class ResamplerCursor : public testing::TestWithParam<std::uint32_t> {};

TEST_P(ResamplerCursor, AfterNOutputFramesTheCursorHasPassedExactlyNTimesTheStep) {
  const std::uint32_t frequency = GetParam();
  const WAVEFORMATEX format = PcmFormat(kRate, 2, 16);
  const std::uint32_t ringFrames = kRate;
  for (const std::uint32_t frames : {std::uint32_t{kRate}, std::uint32_t{12345}}) {
    SoftwareMixer mixer(PcmFormat(kRate, 2, 16));
    SecondaryBuffer buffer(mixer, format, ringFrames * 4, DSBCAPS_CTRLFREQUENCY);
    buffer.SetFrequency(frequency);
    buffer.Play(0, 0, DSBPLAY_LOOPING);
    mixer.Add(&buffer);
    Play(mixer, frames);
    const std::uint64_t passed = std::uint64_t{frames} * frequency / kRate;
    std::uint64_t played = 0;
    std::uint32_t cursor = 0;
    buffer.GetPlayedBytes(&played);
    buffer.GetCurrentPosition(&cursor, nullptr);
    EXPECT_EQ(played, passed * 4) << frames << " frames at frequency " << frequency;
    EXPECT_EQ(cursor, passed % ringFrames * 4) << frames << " frames at frequency " << frequency;
    mixer.Remove(&buffer);
  }
}

INSTANTIATE_TEST_SUITE_P(Frequencies, ResamplerCursor,
                         testing::Values(100, 22050, 33075, 42998, 43000, 44100, 47628, 48000,
                                         66150, 88200, 200000));

TEST(PolyphaseDot, TheVectorFormSumsAsThePortableOne) {
  const PolyphaseDotFunction vector = PolyphaseDotVector();
  if (vector == nullptr) GTEST_SKIP() << "this processor has no vector form";
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (const int taps : {16, 80, 368}) {
    std::vector<float> row(2 * taps);
    std::vector<float> left(taps);
    std::vector<float> right(taps);
    for (float& v : row) v = value(random) / taps;
    for (float& v : left) v = value(random);
    for (float& v : right) v = value(random);
    const StereoSum expected =
        PolyphaseDotPortable(row.data(), 0.3f, left.data(), right.data(), taps);
    const StereoSum got = vector(row.data(), 0.3f, left.data(), right.data(), taps);
    EXPECT_NEAR(got.left, expected.left, 1e-6f) << taps << " taps";
    EXPECT_NEAR(got.right, expected.right, 1e-6f) << taps << " taps";
    EXPECT_NE(expected.left, 0.0f);
  }
}

}  // namespace
}  // namespace turnova
