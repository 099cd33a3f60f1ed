// What the software mixer plays, heard through the virtual backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/DDirectSound.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/engine/sound_test_support.h"

namespace turnova {
namespace {

// Fixture for playing buffers on a virtual device and examining the samples it recorded. A test
// fills a buffer, adjusts it and starts it, then Hear starts the primary buffer and moves virtual
// time on. Starting the secondary buffer first lets its first frame be the first one heard. Time
// moves only through the scheduler, so lengths and cursors can be checked exactly.
class Heard : public testing::Test {
 protected:
  // Fixes the output at 44100 Hz, 16-bit stereo, so 10 ms is 441 frames, 882 samples or 1764
  // bytes; the tests' expected sizes rest on this.
  Heard() { device.SetPrimaryFormat(PcmFormat(44100, 2, 16)); }

  // A looping buffer holding `bytes`, not yet playing.
  TDirectSoundBuffer& Buffer(const WAVEFORMATEX& format, const std::vector<std::uint8_t>& bytes) {
    return BufferHolding(device, format, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }

  TDirectSoundBuffer& Buffer16(const std::vector<std::int16_t>& samples, std::uint32_t rate,
                               std::uint16_t channels) {
    // Sizes are in bytes from here on: two for each sample, whatever the number of channels.
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return Buffer(PcmFormat(rate, channels, 16), bytes);
  }

  // Plays the device for `ms` of virtual time; what was heard, as 16-bit samples.
  std::vector<std::int16_t> Hear(std::uint64_t ms) {
    device.Primary().Play(DSBPLAY_LOOPING);
    scheduler.advance(ms);
    // This is the latest recording from its beginning, not just the last `ms` of it, so a second
    // call on the same recording would return the earlier sound too.
    const auto& bytes = backend.Recordings().back().bytes;
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  // Declaration order matters: the backend is built on the scheduler and the device on the
  // backend, and they are destroyed in reverse.
  VirtualScheduler scheduler;
  VirtualSoundBackend backend{scheduler};
  TDirectSound device{backend, std::nullopt, 0};
};

// The fixed seed makes each run use the same samples, and the range includes both 16-bit extremes,
// where a scaling or clipping error would show.
std::vector<std::int16_t> Noise(std::size_t count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::vector<std::int16_t> samples(count);
  for (auto& s : samples) s = static_cast<std::int16_t>(value(random));
  return samples;
}

TEST_F(Heard, AStereoBufferAtTheDeviceRateComesOutBitIdentical) {
  const auto samples = Noise(44100 * 2);
  Buffer16(samples, 44100, 2).Play(DSBPLAY_LOOPING);
  const auto heard = Hear(1500);
  // 1500 ms is 66150 stereo frames, or 132300 samples: the one-second buffer once, then its first
  // half again.
  ASSERT_EQ(heard.size(), 44100u * 3);
  // One whole pass and then the loop from the start.
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), heard.begin()));
  // The second pass starts at sample 88200, which is 44100 frames of two samples.
  EXPECT_TRUE(std::equal(heard.begin() + 88200, heard.end(), samples.begin()));
}

TEST_F(Heard, VolumeMinus600IsHalfAmplitude) {
  const auto samples = Noise(4410 * 2);
  TDirectSoundBuffer& buffer = Buffer16(samples, 44100, 2);
  buffer.SetVolume(-600);
  buffer.Play(DSBPLAY_LOOPING);
  const auto heard = Hear(100);
  // Volume is in hundredths of a decibel, so the amplitude factor is 10^(-600 / 2000) = 0.5012,
  // slightly over a half.
  const double gain = std::pow(10.0, -600 / 2000.0);
  ASSERT_NEAR(gain, 0.5, 0.0013);
  // The buffer lasts exactly the 100 ms heard, so both sides line up by index without a loop. The
  // tolerance of one step leaves the rounding direction open.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_NEAR(heard[i], samples[i] * gain, 1.0) << "sample " << i;
  }
}

TEST_F(Heard, PanFullyRightSilencesTheLeftAndKeepsTheRight) {
  const auto samples = SineFrames(1000, 44100, 4410, 2, 0.8);
  TDirectSoundBuffer& buffer = Buffer16(samples, 44100, 2);
  buffer.SetPan(10000);
  buffer.Play(DSBPLAY_LOOPING);
  const auto heard = Hear(100);
  // Both checks are exact: full pan must leave no residue on the left and must not rescale the
  // right.
  EXPECT_EQ(Peak(ChannelOf(heard, 2, 0)), 0);
  EXPECT_EQ(ChannelOf(heard, 2, 1), ChannelOf(samples, 2, 1));
}

TEST_F(Heard, HalfTheFrequencyPlaysAnOctaveLowerAndMovesTheCursorAtHalfSpeed) {
  // Two seconds of a 1 kHz tone recorded at 44100 Hz.
  const auto samples = SineFrames(1000, 44100, 88200, 2, 0.5);
  // At half speed one second uses only a quarter of this buffer's 88200 frames divided by one,
  // that is 22050 of them, so the cursor is read before any wrap.
  TDirectSoundBuffer& buffer = Buffer16(samples, 44100, 2);
  buffer.SetFrequency(22050);
  buffer.Play(DSBPLAY_LOOPING);
  const auto heard = Hear(1000);
  // 22050 frames of 4 bytes were consumed in one second.
  EXPECT_NEAR(buffer.GetCurrentPosition(), 22050u * 4, 4);
  const auto left = ChannelOf(heard, 2, 0);
  // The rate given is the output's, because the period is counted in heard frames: 1000 Hz at half
  // speed has 88.2 of them, which is 500 Hz.
  EXPECT_NEAR(ToneFrequency(left, 44100), 500.0, 0.5);
  // The resampler keeps the level (past its first few frames).
  const std::vector<std::int16_t> settled(left.begin() + 100, left.end());
  EXPECT_NEAR(Peak(settled), 0.5 * 32767, 0.01 * 32767);
}

TEST_F(Heard, MonoGoesToBothSides) {
  const auto samples = SineFrames(440, 44100, 4410, 1, 0.5);
  Buffer16(samples, 44100, 1).Play(DSBPLAY_LOOPING);
  const auto heard = Hear(100);
  // Equality with the source on both sides also shows that mono is copied at full level, with no
  // reduction for being played twice.
  EXPECT_EQ(ChannelOf(heard, 2, 0), samples);
  EXPECT_EQ(ChannelOf(heard, 2, 1), samples);
}

TEST_F(Heard, MoreThanTwoChannelsAreFoldedEvenToTheLeftOddToTheRight) {
  // Four channels: 1000, 2000, 3000, 6000 in every frame.
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 441; ++i) samples.insert(samples.end(), {1000, 2000, 3000, 6000});
  Buffer16(samples, 44100, 4).Play(DSBPLAY_LOOPING);
  const auto heard = Hear(10);
  ASSERT_EQ(heard.size(), 882u);
  for (std::size_t i = 0; i < heard.size(); i += 2) {
    // Each side is the average of its channels, not their sum: (1000 + 3000) / 2 = 2000 on the
    // left and (2000 + 6000) / 2 = 4000 on the right.
    ASSERT_EQ(heard[i], 2000);
    ASSERT_EQ(heard[i + 1], 4000);
  }
}

// One encoded sample and the 16-bit value it must be heard as. The bytes are stored lowest first,
// so the last one carries the sign in the 24-bit and 32-bit cases.
struct LevelCase {
  std::uint16_t bits;
  std::vector<std::uint8_t> frame;  // one mono frame in the format's own bytes
  std::int16_t expected;
};

class HeardLevels : public Heard, public testing::WithParamInterface<LevelCase> {};

TEST_P(HeardLevels, SamplesOfEveryWidthAreHeardAtTheirLevel) {
  const LevelCase& level = GetParam();
  std::vector<std::uint8_t> bytes;
  // The same frame fills 10 ms, so every output sample, left and right, has one expected value.
  for (int i = 0; i < 441; ++i) bytes.insert(bytes.end(), level.frame.begin(), level.frame.end());
  Buffer(PcmFormat(44100, 1, level.bits), bytes).Play(DSBPLAY_LOOPING);
  const auto heard = Hear(10);
  ASSERT_EQ(heard.size(), 882u);
  for (const std::int16_t sample : heard) ASSERT_EQ(sample, level.expected);
}

// The widths are scaled to 16 bits by their own full scale. In the 32-bit case 0xA0000000 is
// -1610612736, and divided by 65536 that is -24576. In the rounding case 0x1234C0 / 256 is 0x1234
// and three quarters, so cutting off the low byte would give 0x1234 instead.
INSTANTIATE_TEST_SUITE_P(
    Widths, HeardLevels,
    testing::Values(LevelCase{8, {0xC0}, 16384},  // offset binary: +64 of 128
                    LevelCase{8, {0x40}, -16384}, LevelCase{8, {0x80}, 0},
                    LevelCase{24, {0x00, 0x00, 0x40}, 16384},  // +0x400000 of 0x800000
                    LevelCase{24, {0x00, 0x00, 0xC0}, -16384},
                    LevelCase{24, {0xC0, 0x34, 0x12}, 0x1235},  // 0x1234C0 rounds up
                    LevelCase{32, {0x00, 0x00, 0x00, 0xA0}, -24576}));

TEST_F(Heard, TheSumSaturatesInsteadOfWrapping) {
  const std::vector<std::int16_t> loud(882 * 2, 30000);
  Buffer16(loud, 44100, 2).Play(DSBPLAY_LOOPING);
  Buffer16(loud, 44100, 2).Play(DSBPLAY_LOOPING);
  const auto heard = Hear(10);
  // 30000 + 30000 = 60000 must be held at 32767; wrapped to 16 bits it would be heard as -5536.
  for (const std::int16_t sample : heard) ASSERT_EQ(sample, 32767);
}

TEST_F(Heard, AStoppedBufferIsSilentAndKeepsItsCursor) {
  const auto samples = Noise(4410 * 2);
  TDirectSoundBuffer& buffer = Buffer16(samples, 44100, 2);
  buffer.Play(DSBPLAY_LOOPING);
  scheduler.advance(0);
  device.Primary().Play(DSBPLAY_LOOPING);
  scheduler.advance(50);
  buffer.Stop();
  const std::uint32_t cursor = buffer.GetCurrentPosition();
  // 50 ms at 44100 Hz is 2205 frames of 4 bytes, half of the buffer, so the position has not
  // wrapped.
  EXPECT_EQ(cursor, 2205u * 4);
  scheduler.advance(50);
  EXPECT_EQ(buffer.GetCurrentPosition(), cursor);
  const auto& bytes = backend.Recordings().back().bytes;
  std::vector<std::int16_t> tail(2205 * 2);
  // The stream goes on after the buffer stops, so the recording has a second 50 ms. Copying from
  // byte 2205 * 4 takes just the part after the stop.
  std::memcpy(tail.data(), bytes.data() + 2205 * 4, tail.size() * 2);
  EXPECT_EQ(Peak(tail), 0);
}

TEST_F(Heard, SetCurrentPositionMovesWhereTheBufferPlaysFrom) {
  std::vector<std::int16_t> samples(4410 * 2);
  // Each sample holds its own index, so a heard value tells where it came from. The highest, 8819,
  // fits in 16 bits.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i);
  TDirectSoundBuffer& buffer = Buffer16(samples, 44100, 2);
  buffer.SetCurrentPosition(1000 * 4);
  EXPECT_EQ(buffer.GetCurrentPosition(), 1000u * 4);
  buffer.Play(DSBPLAY_LOOPING);
  const auto heard = Hear(10);
  // The position is in bytes: 4000 is frame 1000, whose two samples have the indexes 2000 and
  // 2001.
  EXPECT_EQ(heard[0], 2000);
  EXPECT_EQ(heard[1], 2001);
}

TEST_F(Heard, ThePrimaryFormatIsWhatTheStreamPlays) {
  device.SetPrimaryFormat(PcmFormat(22050, 1, 8));
  WAVEFORMATEX format{};
  device.GetPrimaryFormat(format);
  EXPECT_EQ(format.nSamplesPerSec, 22050u);
  device.Primary().Play(DSBPLAY_LOOPING);
  scheduler.advance(1000);
  // One channel of 8 bits makes a frame one byte, so a second at 22050 Hz is 22050 bytes. The
  // fixture's stereo 16-bit format would have given 176400.
  EXPECT_EQ(backend.Recordings().back().bytes.size(), 22050u);
  // An unsupported sample width has to be reported as an exception, not ignored.
  EXPECT_THROW(device.SetPrimaryFormat(PcmFormat(44100, 2, 12)), EDirectSoundError);
}

TEST_F(Heard, WhatWasHeardIsWrittenAsAWavFile) {
  Buffer16(SineFrames(440, 44100, 4410, 2, 0.5), 44100, 2).Play(DSBPLAY_LOOPING);
  // Called only to run the device; the samples are read from the recording below.
  Hear(50);
  test::TempDir dir;
  backend.WriteWav(dir.File("heard.wav"));
  const auto& recording = backend.Recordings().back();
  std::vector<std::uint8_t> expected;
  // 50 ms is 2205 frames of 4 bytes. The whole file is compared, so a wrong length in the header
  // or a stray byte at the end fails as surely as a wrong sample.
  const std::string header = WaveFileHeader(PcmFormat(44100, 2, 16), 2205 * 4);
  expected.assign(header.begin(), header.end());
  expected.insert(expected.end(), recording.bytes.begin(), recording.bytes.end());
  EXPECT_EQ(test::ReadBytes(dir.File("heard.wav")), expected);
}

// A device that plays without sound moves every buffer just as a heard one does: at the
// device's rate, resampled, once through or looping, and across a change of frequency.
TEST(SilentDevice, MovesTheBuffersAsAHeardOneDoes) {
  // The cursor wraps at the end of the buffer while the played count goes on across loops, so
  // comparing both also catches a difference of a whole pass.
  struct Played {
    std::uint32_t cursor;
    std::uint64_t played;
  };
  // Builds a separate scheduler, backend and device for each run, so the heard and silent runs
  // share no state and differ only in the flag.
  const auto play = [](bool silent, std::uint32_t rate, bool looping, std::uint32_t pitch) {
    VirtualScheduler scheduler;
    VirtualSoundBackend backend{scheduler};
    backend.SetSilent(silent);
    TDirectSound device{backend, std::nullopt, 0};
    device.SetPrimaryFormat(PcmFormat(44100, 2, 16));
    // A third of a second of sound against 948 ms of playing: the looping cases wrap, and the one
    // played once reaches its end.
    const auto samples = SineFrames(440, rate, rate / 3, 2, 0.5);
    TDirectSoundBuffer& buffer = BufferHolding(device, PcmFormat(rate, 2, 16), samples.data(),
                                               static_cast<std::uint32_t>(samples.size() * 2));
    buffer.Play(looping ? DSBPLAY_LOOPING : 0);
    device.Primary().Play(DSBPLAY_LOOPING);
    // 37 steps of 7 ms, then 53 of 13 ms, put the change of frequency at 259 ms, before the first
    // pass of the buffer is over. At 44100 Hz 7 ms is 308.7 frames, so the steps do not fall on
    // whole frames.
    for (int step = 0; step < 37; ++step) scheduler.advance(7);
    buffer.SetFrequency(pitch);
    for (int step = 0; step < 53; ++step) scheduler.advance(13);
    return Played{buffer.GetCurrentPosition(), buffer.GetPlayedBytes()};
  };
  const struct {
    std::uint32_t rate;
    bool looping;
    std::uint32_t pitch;
  } cases[] = {{44100, true, 44100},
               {44100, true, 30000},
               {8000, true, 11025},
               {22050, false, 22050},
               {48000, true, 96000}};
  // Both runs get identical arguments and are compared with each other, not with a computed
  // position; the tolerance of 4 bytes is one stereo 16-bit frame.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << (c.looping ? " looping " : " once ") << c.pitch);
    const Played heard = play(false, c.rate, c.looping, c.pitch);
    const Played silent = play(true, c.rate, c.looping, c.pitch);
    // The resampler's fraction is summed in one go rather than frame by frame: a frame apart at
    // most.
    EXPECT_NEAR(silent.cursor, heard.cursor, 4);
    EXPECT_NEAR(static_cast<double>(silent.played), static_cast<double>(heard.played), 4);
  }
}

}  // namespace
}  // namespace turnova
