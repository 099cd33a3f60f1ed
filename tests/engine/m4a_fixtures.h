#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace turnova::test {

// An M4A written at test time by ffmpeg from a signal of its own expressions.
struct M4aFixture {
  const char* name;
  const char* codec;  // "aac" or "alac"
  std::uint32_t rate;
  std::uint16_t channels;
  // ALAC's sample width: 16, or 24 (FFmpeg's 32-bit planar samples).
  int bits = 16;
  // The index (moov) before the sound (mdat), as for streaming; ffmpeg puts it after otherwise.
  bool indexFirst = false;
  // AAC's noise substitution, which FFmpeg's encoder uses by default: the decoder makes up the
  // noise of some bands from its own random numbers.
  bool noiseSubstitution = false;
};

// How many frames of the signal the fixtures hold.
std::int64_t M4aSourceFrames(const M4aFixture& fixture);

// Writes the fixture's file; raises std::runtime_error when ffmpeg fails.
void WriteM4a(const std::string& path, const M4aFixture& fixture);

// The fixture's signal itself, as ffmpeg renders it to 16-bit interleaved samples.
std::vector<std::int16_t> M4aSourceSamples(const M4aFixture& fixture);

// ffmpeg's own decode of `path`, interleaved, to 16-bit or to 32-bit samples.
std::vector<std::int16_t> FfmpegDecode16(const std::string& path);
std::vector<std::int32_t> FfmpegDecode32(const std::string& path);

// The frame count the file's audio track states (its duration in its own time scale, which
// ffmpeg writes as the sample rate).
std::int64_t FfprobeDurationFrames(const std::string& path);

// What a shell command writes on standard output; raises std::runtime_error when it fails.
std::vector<std::uint8_t> CommandOutput(const std::string& command);

}  // namespace turnova::test
