#pragma once

#include <cstdint>

namespace turnova {

// The 18-byte packed wave format record: the layout of a channel's and a reader's PCM format
// and of the output device's primary format.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

}  // namespace turnova
