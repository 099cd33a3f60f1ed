/*
 * Sets up a mixer on the virtual backend, writes the PCM files it plays and returns what the
 * backend recorded as samples. The decoders are initialized before the mixer is made, and the
 * mixer's handlers log each event with its virtual time.
 */
#include "tests/engine/channel_test_support.h"

#include <cstring>

#include "engine/wave_file.h"

namespace turnova {

ChannelTest::ChannelTest(std::uint32_t startTick) : scheduler(startTick), backend(scheduler) {
  InitializeDecoders();
  mixer = std::make_unique<TDSMixer>(scheduler, backend);
  mixer->OnStop = [this](TDSMixerChannel* sender) { stops.push_back({sender, Elapsed()}); };
  mixer->OnEndFade = [this](TDSMixerChannel* sender) { endFades.push_back({sender, Elapsed()}); };
}

// The handlers write to stops and endFades, which are declared after the mixer and would be
// destroyed before it. Resetting it here ends it while they still exist.
ChannelTest::~ChannelTest() { mixer.reset(); }

std::string ChannelTest::Wav(const std::string& name, std::uint32_t rate, std::uint16_t channels,
                             std::uint16_t bits, const std::vector<std::uint8_t>& bytes) {
  const std::string path = dir.File(name);
  WriteWaveFile(path, PcmFormat(rate, channels, bits), bytes.data(), bytes.size());
  return path;
}

std::string ChannelTest::NoiseWav(const std::string& name, std::uint32_t ms,
                                  std::vector<std::int16_t>* samples) {
  // Dividing before the factor 4 cuts the size to whole frames of 4 bytes: 1 ms gives 441 / 10 =
  // 44 frames, 176 bytes.
  const auto bytes = test::NoiseBytes(static_cast<std::size_t>(ms) * 441 / 10 * 4, ms);
  if (samples != nullptr) {
    samples->resize(bytes.size() / 2);
    std::memcpy(samples->data(), bytes.data(), bytes.size());
  }
  return Wav(name, 44100, 2, 16, bytes);
}

std::string ChannelTest::ConstantWav(const std::string& name, std::uint32_t ms,
                                     std::int16_t value) {
  // Counts samples, not bytes, hence 2 for each frame: 10 ms gives 882.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(ms) * 441 / 10 * 2, value);
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return Wav(name, 44100, 2, 16, bytes);
}

std::vector<std::int16_t> ChannelTest::Heard() const {
  // Empty until the backend has a recording; after that only the latest one is returned.
  if (backend.Recordings().empty()) return {};
  const auto& bytes = backend.Recordings().back().bytes;
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace turnova
