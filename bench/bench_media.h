#pragma once

#include <string>

namespace turnova::bench {

// A 5-minute 44100 Hz stereo MP3 without a length tag (lame -t), encoded once per run into a
// temporary directory that goes with the process. Empty when lame is not available.
const std::string& FiveMinuteMp3WithoutTag();

constexpr double kFiveMinutesSeconds = 300.0;

// A 3-minute 44100 Hz stereo MP3 as an encoder writes it (with its length tag), made the same
// way.
const std::string& ThreeMinuteMp3();

constexpr double kThreeMinutesSeconds = 180.0;

}  // namespace turnova::bench
