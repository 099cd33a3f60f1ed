#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/dsound.h"
#include "engine/wave_format.h"

namespace turnova {

// Whether the mixer can play or produce this format: integer PCM of 8 (offset binary), 16, 24
// or 32 bits (signed, little-endian), at least one channel, frames packed without padding.
inline bool IsMixablePcm(const WAVEFORMATEX& format) {
  const unsigned bits = format.wBitsPerSample;
  return format.wFormatTag == WAVE_FORMAT_PCM &&
         (bits == 8 || bits == 16 || bits == 24 || bits == 32) && format.nChannels >= 1 &&
         format.nBlockAlign == format.nChannels * bits / 8 && format.nSamplesPerSec > 0;
}

// Whether a secondary buffer of `bytes` in `format` can be made: a rate the buffers play at,
// and a size of whole frames within the largest buffer. Sizes are taken wide, so a caller can
// pass a product that would not fit in 32 bits.
inline HRESULT CheckStreamingBuffer(const WAVEFORMATEX& format, std::uint64_t bytes) {
  if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX ||
      format.nBlockAlign == 0 || bytes == 0 || bytes > DSBSIZE_MAX ||
      bytes % format.nBlockAlign != 0) {
    return DSERR_INVALIDPARAM;
  }
  return DS_OK;
}

// The byte that fills silence in `format`: 8-bit samples are offset binary, the others signed.
inline std::uint8_t SilenceByte(const WAVEFORMATEX& format) {
  return format.wBitsPerSample == 8 ? 0x80 : 0;
}

// One sample as a float in [-1, 1).
inline float ReadSample(const std::uint8_t* p, unsigned bits) {
  switch (bits) {
    case 8:
      return (static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
    case 16: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return v * (1.0f / 32768.0f);
    }
    case 24: {
      const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                       static_cast<std::uint32_t>(p[1]) << 16 |
                                                       static_cast<std::uint32_t>(p[2]) << 24) >>
                             8;
      return v * (1.0f / 8388608.0f);
    }
    default: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<float>(v * (1.0 / 2147483648.0));
    }
  }
}

// One frame folded to stereo: mono goes to both sides; with more than two channels the even
// ones are averaged into the left side and the odd ones into the right.
inline void ReadStereoFrame(const std::uint8_t* frame, unsigned channels, unsigned bits,
                            float& left, float& right) {
  const unsigned bytes = bits / 8;
  if (channels == 1) {
    left = right = ReadSample(frame, bits);
    return;
  }
  left = ReadSample(frame, bits);
  right = ReadSample(frame + bytes, bits);
  if (channels == 2) return;
  for (unsigned c = 2; c < channels; ++c) {
    (c % 2 == 0 ? left : right) += ReadSample(frame + c * bytes, bits);
  }
  left /= static_cast<float>((channels + 1) / 2);
  right /= static_cast<float>(channels / 2);
}

// Writes a float sample, saturating to the format's range and rounding to the nearest step.
inline void WriteSample(std::uint8_t* p, unsigned bits, float value) {
  switch (bits) {
    case 8: {
      const long v = std::lrint(std::clamp(value * 128.0f, -128.0f, 127.0f));
      p[0] = static_cast<std::uint8_t>(v + 128);
      return;
    }
    case 16: {
      const auto v =
          static_cast<std::int16_t>(std::lrint(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
      std::memcpy(p, &v, 2);
      return;
    }
    case 24: {
      const auto v = static_cast<std::int32_t>(
          std::lrint(std::clamp(value * 8388608.0f, -8388608.0f, 8388607.0f)));
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      return;
    }
    default: {
      const auto v = static_cast<std::int32_t>(
          std::llrint(std::clamp(value * 2147483648.0, -2147483648.0, 2147483647.0)));
      std::memcpy(p, &v, 4);
      return;
    }
  }
}

}  // namespace turnova
