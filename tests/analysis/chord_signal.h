#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace turnova::test {

// Interleaved 16-bit frames: `leadSeconds` of silence, then a chord of the MIDI `notes` (each
// with its first harmonics, as an instrument has) for `seconds`, the same on every channel,
// peaking near `amplitude` of full scale.
std::vector<std::int16_t> ChordFrames(const std::vector<int>& notes, std::uint32_t rate,
                                      std::uint16_t channels, double leadSeconds, double seconds,
                                      double amplitude);

// The same chord as a 16-bit WAV file.
void WriteChordWave(const std::string& path, const std::vector<int>& notes, std::uint32_t rate,
                    std::uint16_t channels, double leadSeconds, double seconds,
                    double amplitude = 0.5);

// A, C and E: the tonic triad of A minor.
inline const std::vector<int> kAMinorTriad = {57, 60, 64};

}  // namespace turnova::test
