/*
 * Makes M4A test files by running ffmpeg in a shell, and supplies reference values to check a
 * decoder against. One filter expression built from the fixture feeds both the encoder and the raw
 * source samples, so the two describe the same signal. Commands run through one helper that
 * captures standard output and throws on failure; the raw bytes are then reinterpreted as samples,
 * or parsed as a number for the duration.
 */
#include "tests/engine/m4a_fixtures.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace turnova::test {

namespace {

// Must agree with the 13 / 10 in M4aSourceFrames.
constexpr const char* kSeconds = "1.3";

// A tone with noise on the first channel and another tone on the second, so that one frame
// off, or the channels swapped, cannot pass for the signal.
std::string SourceFilter(const M4aFixture& fixture) {
  std::string expressions = "0.3*sin(441*2*PI*t)+0.1*random(0)";
  if (fixture.channels == 2) expressions += "|0.25*sin(660*2*PI*t)+0.05*random(1)";
  return "aevalsrc=" + expressions + ":s=" + std::to_string(fixture.rate) + ":d=" + kSeconds;
}

// Keeps the shell from interpreting the filter's parentheses, asterisks and bar.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

template <typename Sample>
std::vector<Sample> AsSamples(const std::vector<std::uint8_t>& bytes) {
  // Trailing bytes short of a whole sample are dropped.
  std::vector<Sample> samples(bytes.size() / sizeof(Sample));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(Sample));
  return samples;
}

}  // namespace

std::vector<std::uint8_t> CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::vector<std::uint8_t> output;
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
    output.insert(output.end(), chunk, chunk + got);
  }
  // pclose waits for the command and gives its exit status, so output cut short by a failing
  // command is thrown away, not returned.
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return output;
}

std::int64_t M4aSourceFrames(const M4aFixture& fixture) {
  // Multiplied before dividing, in 64 bits: 44100 * 13 / 10 = 57330 frames.
  return static_cast<std::int64_t>(fixture.rate) * 13 / 10;
}

void WriteM4a(const std::string& path, const M4aFixture& fixture) {
  std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i " + Quoted(SourceFilter(fixture)) +
                        " -c:a " + fixture.codec;
  // ffmpeg's ALAC encoder takes planar samples; 24-bit audio travels in 32-bit ones.
  if (std::string(fixture.codec) == "alac") {
    command += fixture.bits == 24 ? " -sample_fmt s32p" : " -sample_fmt s16p";
  }
  if (std::string(fixture.codec) == "aac" && !fixture.noiseSubstitution) {
    command += " -aac_pns 0";
  }
  if (fixture.indexFirst) command += " -movflags +faststart";
  // The iTunes flavour of MP4, as .m4a files are written.
  CommandOutput(command + " -f ipod " + Quoted(path));
}

std::vector<std::int16_t> M4aSourceSamples(const M4aFixture& fixture) {
  return AsSamples<std::int16_t>(CommandOutput("ffmpeg -nostdin -v error -f lavfi -i " +
                                               Quoted(SourceFilter(fixture)) + " -f s16le -"));
}

std::vector<std::int16_t> FfmpegDecode16(const std::string& path) {
  return AsSamples<std::int16_t>(
      CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(path) + " -f s16le -"));
}

std::vector<std::int32_t> FfmpegDecode32(const std::string& path) {
  return AsSamples<std::int32_t>(
      CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(path) + " -f s32le -"));
}

std::int64_t FfprobeDurationFrames(const std::string& path) {
  const std::vector<std::uint8_t> text = CommandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 " +
      Quoted(path));
  // stoll stops at the newline after the number, and throws if there is no number.
  return std::stoll(std::string(text.begin(), text.end()));
}

}  // namespace turnova::test
