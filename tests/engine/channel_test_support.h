#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dsmixer.h"
#include "engine/virtual_sound_backend.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {

// A mixer on the virtual backend in virtual time, with its events recorded, and WAV files
// written for it in a temporary directory.
class ChannelTest {
 public:
  explicit ChannelTest(std::uint32_t startTick = 1000);
  virtual ~ChannelTest();

  // Writes `bytes` of PCM as a WAV file and returns its path.
  std::string Wav(const std::string& name, std::uint32_t rate, std::uint16_t channels,
                  std::uint16_t bits, const std::vector<std::uint8_t>& bytes);
  // A 44100 Hz 16-bit stereo file of `ms` milliseconds of noise; its samples in `samples`.
  std::string NoiseWav(const std::string& name, std::uint32_t ms,
                       std::vector<std::int16_t>* samples = nullptr);
  // A 44100 Hz 16-bit stereo file holding one value in every sample.
  std::string ConstantWav(const std::string& name, std::uint32_t ms, std::int16_t value);

  TDSMixerChannel* Open(const std::string& path) { return new TDSMixerChannel(*mixer, path); }

  // Everything the device played since it started, as 16-bit stereo samples.
  std::vector<std::int16_t> Heard() const;
  // Milliseconds of virtual time since the scheduler started.
  std::uint64_t Elapsed() const { return scheduler.elapsedMs(); }

  test::TempDir dir;
  VirtualScheduler scheduler;
  VirtualSoundBackend backend;
  std::unique_ptr<TDSMixer> mixer;
  // Every OnStop and OnEndFade, with the virtual time it came at.
  struct Event {
    TDSMixerChannel* sender;
    std::uint64_t atMs;
  };
  std::vector<Event> stops;
  std::vector<Event> endFades;
};

}  // namespace turnova
