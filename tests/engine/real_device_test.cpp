// Real sound: PortAudio into the private PulseAudio daemon `./dev test` starts, recorded back
// from its null sink's monitor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/DDirectSound.h"
#include "engine/portaudio_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/sound_test_support.h"

namespace turnova {
namespace {

constexpr std::uint32_t kRate = 44100;

class RealDevice : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("TURNOVA_TEST_PULSE") == nullptr) {
      GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
    }
    ASSERT_TRUE(backend.Linked());
  }

  // `seconds` of the sink's monitor as 16-bit stereo samples, recorded from now.
  static std::vector<std::int16_t> Record(double seconds) {
    std::FILE* recorder = popen(
        "parec --device=turnova_test.monitor --raw --format=s16le --rate=44100 --channels=2 "
        "--latency-msec=20",
        "r");
    EXPECT_NE(recorder, nullptr);
    if (recorder == nullptr) return {};
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate) * 2);
    const std::size_t got = std::fread(samples.data(), 2, samples.size(), recorder);
    pclose(recorder);
    samples.resize(got);
    return samples;
  }

  PortAudioBackend backend;
};

TEST_F(RealDevice, ListsTheDefaultDeviceFirstWithoutIdentifierThenNamedOnes) {
  std::vector<SoundDeviceInfo> devices;
  ASSERT_EQ(backend.EnumerateDevices(devices), DS_OK);
  ASSERT_GE(devices.size(), 2u);
  EXPECT_FALSE(devices[0].id.has_value());
  for (std::size_t i = 1; i < devices.size(); ++i) {
    ASSERT_TRUE(devices[i].id.has_value());
    EXPECT_EQ(*devices[i].id, devices[i].description);
  }
}

// The default device, and ALSA's PulseAudio device by its name.
class RealDeviceTone : public RealDevice,
                       public testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(RealDeviceTone, IsHeardAtItsFrequencyAndLevelAndTheCursorRunsAtTheDeviceRate) {
  TDirectSound device(backend, GetParam(), 0);
  device.SetPrimaryFormat(PcmFormat(kRate, 2, 16));
  // Four seconds of a 1 kHz tone at half scale, looping.
  const auto tone = SineFrames(1000, kRate, 4 * kRate, 2, 0.5);
  const WAVEFORMATEX format = PcmFormat(kRate, 2, 16);
  const auto bufferBytes = static_cast<std::uint32_t>(tone.size() * 2);
  TDirectSoundBuffer& buffer = BufferHolding(device, format, tone.data(), bufferBytes);
  buffer.Play(DSBPLAY_LOOPING);
  device.Primary().Play(DSBPLAY_LOOPING);

  const auto heard = Record(1.5);

  // The cursor over a second of wall time, once the stream has settled.
  const std::uint32_t cursorBefore = buffer.GetCurrentPosition();
  const auto before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::uint32_t cursorAfter = buffer.GetCurrentPosition();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  const std::uint32_t moved = (cursorAfter + bufferBytes - cursorBefore) % bufferBytes;
  EXPECT_NEAR(moved / 4.0 / seconds, kRate, 0.1 * kRate);

  ASSERT_GE(heard.size(), static_cast<std::size_t>(kRate));
  // Past the recorder's start-up.
  const std::vector<std::int16_t> settled(heard.begin() + kRate / 2, heard.end());
  const auto left = ChannelOf(settled, 2, 0);
  EXPECT_NEAR(ToneFrequency(left, kRate), 1000.0, 2.0);
  EXPECT_NEAR(Peak(left), 0.5 * 32767, 0.03 * 32767);
  EXPECT_NEAR(Peak(ChannelOf(settled, 2, 1)), 0.5 * 32767, 0.03 * 32767);
}

INSTANTIATE_TEST_SUITE_P(Devices, RealDeviceTone,
                         testing::Values(std::nullopt, std::optional<std::string>("pulse")));

}  // namespace
}  // namespace turnova
