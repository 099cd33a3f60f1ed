#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/wave_format.h"

namespace turnova {

// The integer PCM format of `rate` Hz, `channels` channels and `bitsPerSample` bits.
WAVEFORMATEX PcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bitsPerSample);

// The 44-byte header of a PCM WAV file whose data chunk holds `dataBytes` bytes in `format`.
std::string WaveFileHeader(const WAVEFORMATEX& format, std::uint32_t dataBytes);

// Writes a PCM WAV file; raises std::runtime_error when it cannot be written.
void WriteWaveFile(const std::string& path, const WAVEFORMATEX& format, const void* data,
                   std::size_t bytes);

}  // namespace turnova
