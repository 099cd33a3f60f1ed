#pragma once

#include <string>

namespace turnova::bench {

// A 5-minute 44100 Hz stereo MP3 without a length tag (lame -t), encoded once per run into a
// temporary directory that goes with the process. Empty when lame is not available.
const std::string& FiveMinuteMp3WithoutTag();

constexpr double kFiveMinutesSeconds = 300.0;

}  // namespace turnova::bench
