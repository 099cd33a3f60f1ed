#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audioio.h"
#include "engine/wave_format.h"

namespace turnova::test {

// A committed fixture of tests/fixtures (see make_mp3_fixtures.sh).
std::string FixturePath(const std::string& name);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Interleaved 16-bit frames of a sine of `hz` on every channel, `amplitude` of full scale.
std::vector<std::int16_t> SineFrames(double hz, std::uint32_t rate, std::uint32_t frames,
                                     std::uint16_t channels, double amplitude);

// The frequency of a tone from its rising zero crossings, in Hz.
double ToneFrequency(const std::vector<std::int16_t>& samples, std::uint32_t rate);

// Reproducible bytes that look like noise (every sample value is possible).
std::vector<std::uint8_t> NoiseBytes(std::size_t count, std::uint32_t seed);

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Everything the reader yields from where it stands, read `blockBytes` at a time.
std::vector<std::uint8_t> ReadToEnd(TAudioFileReader& reader, std::uint32_t blockBytes);

// Media time (100 ns units, truncated) at which frame `frame` of a `rate` Hz stream starts.
std::int64_t MediaTime(std::int64_t frame, std::uint32_t rate);

}  // namespace turnova::test
