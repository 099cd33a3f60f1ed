/*
 * Supplies engine tests with input data and with ways to check what comes back: seeded bytes and
 * sine tones, files to hold them, a reader drain and a pitch estimate. The helpers share no state,
 * so they can be called in any order. Failing to make a directory or write a file throws, which
 * stops a test before it runs on bad data.
 */
#include "tests/engine/reader_test_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace turnova::test {

std::string FixturePath(const std::string& name) {
  return std::string(TURNOVA_FIXTURES_DIR) + "/" + name;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "turnova-test.XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the pattern must be a mutable string
  // and is the real path only after success.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without a filesystem exception, which would
  // end the program if it left a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> NoiseBytes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  std::uint32_t state = seed;
  for (std::uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The low bits of this generator repeat quickly, the lowest merely alternating, so the top
    // byte is used: seed 0 gives state 0x3C6EF35F and the byte 0x3C.
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an exception.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadToEnd(TAudioFileReader& reader, std::uint32_t blockBytes) {
  std::vector<std::uint8_t> all;
  std::vector<std::uint8_t> block(blockBytes);
  // Only a read of zero bytes ends the loop; a short block is appended by its real length.
  while (const std::uint32_t got = reader.Read(block.data(), blockBytes)) {
    all.insert(all.end(), block.begin(), block.begin() + got);
  }
  return all;
}

std::int64_t MediaTime(std::int64_t frame, std::uint32_t rate) { return frame * 10'000'000 / rate; }

double ToneFrequency(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
  std::size_t first = 0;
  std::size_t last = 0;
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  // N crossings enclose N - 1 periods: crossings at samples 45, 89 and 133 at 44100 Hz give 2 *
  // 44100 / 88 = 1002.3 Hz. Expects one channel, not interleaved frames.
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

std::vector<std::int16_t> SineFrames(double hz, std::uint32_t rate, std::uint32_t frames,
                                     std::uint16_t channels, double amplitude) {
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>(frames) * channels);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate);
    for (std::uint16_t c = 0; c < channels; ++c) {
      samples.push_back(static_cast<std::int16_t>(std::lrint(value * 32767.0)));
    }
  }
  return samples;
}

}  // namespace turnova::test
