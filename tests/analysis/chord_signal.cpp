/*
 * Builds a chord as 16-bit samples by adding sine waves, and can write it to a wave file, so that
 * a test has sound whose notes it knows.
 */
#include "tests/analysis/chord_signal.h"

#include <cmath>
#include <numbers>

#include "engine/wave_file.h"

namespace turnova::test {

std::vector<std::int16_t> ChordFrames(const std::vector<int>& notes, std::uint32_t rate,
                                      std::uint16_t channels, double leadSeconds, double seconds,
                                      double amplitude) {
  const auto lead = static_cast<std::size_t>(leadSeconds * rate);
  const auto sounding = static_cast<std::size_t>(seconds * rate);
  constexpr int kHarmonics = 4;
  double harmonicSum = 0;
  for (int h = 1; h <= kHarmonics; ++h) harmonicSum += 1.0 / h;
  // Divides by the largest sum the sines could reach, so no sample passes `amplitude`. For three
  // notes at 0.5 the harmonic sum is 2.083, and the scale is 16383.5 / 6.25, about 2621.
  const double scale = amplitude * 32767.0 / (harmonicSum * static_cast<double>(notes.size()));
  std::vector<std::int16_t> frames((lead + sounding) * channels, 0);
  for (std::size_t i = 0; i < sounding; ++i) {
    const double t = static_cast<double>(i) / rate;
    double value = 0;
    for (const int note : notes) {
      const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
      for (int h = 1; h <= kHarmonics; ++h) {
        // A harmonic at or above half the rate would fold back as a false lower tone, so it is
        // left out.
        if (hz * h < rate / 2.0) value += std::sin(2 * std::numbers::pi * hz * h * t) / h;
      }
    }
    const auto sample = static_cast<std::int16_t>(std::lround(value * scale));
    for (std::uint16_t c = 0; c < channels; ++c) frames[(lead + i) * channels + c] = sample;
  }
  return frames;
}

void WriteChordWave(const std::string& path, const std::vector<int>& notes, std::uint32_t rate,
                    std::uint16_t channels, double leadSeconds, double seconds, double amplitude) {
  const std::vector<std::int16_t> frames =
      ChordFrames(notes, rate, channels, leadSeconds, seconds, amplitude);
  // The size is in bytes, two for each sample.
  WriteWaveFile(path, PcmFormat(rate, channels, 16), frames.data(), frames.size() * 2);
}

}  // namespace turnova::test
