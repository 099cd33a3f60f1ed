#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace turnova::test {

// A sound file as libsndfile decodes it, 16-bit.
struct DecodedSound {
  SF_INFO info{};
  std::vector<std::int16_t> samples;
};
DecodedSound DecodeSoundFile(const std::string& path);

// The frequency of the left side of 16-bit stereo, from its rising zero crossings.
double LeftFrequency(const std::vector<std::int16_t>& stereo, std::uint32_t rate);

}  // namespace turnova::test
