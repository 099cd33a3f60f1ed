#pragma once

// A noise file in the mixer's own format (44100 Hz 16-bit stereo), so what a tool run writes as
// heard can be compared with it byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"

namespace turnova::test {

class HeardNoiseTest : public testing::Test {
 protected:
  static constexpr std::size_t kFrameBytes = 4;

  HeardNoiseTest(std::size_t frames, std::uint32_t seed)
      : samples_(NoiseBytes(frames * kFrameBytes, seed)) {
    WriteWaveFile(wav_, PcmFormat(44100, 2, 16), samples_.data(), samples_.size());
  }
  // The sound bytes of the WAV file the run wrote to `out_`.
  std::vector<std::uint8_t> Heard() const {
    constexpr std::size_t kHeaderBytes = 44;
    const std::vector<std::uint8_t> file = ReadBytes(out_);
    return {file.begin() + static_cast<std::ptrdiff_t>(std::min(kHeaderBytes, file.size())),
            file.end()};
  }

  TempDir dir_;
  std::string wav_ = dir_.File("noise.wav");
  std::string out_ = dir_.File("heard.wav");
  std::vector<std::uint8_t> samples_;
};

}  // namespace turnova::test
