/*
 * Fills device buffers with ready PCM for the tests and reduces recorded samples to one channel or
 * one peak value.
 */
#include "tests/engine/sound_test_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace turnova {

TDirectSoundBuffer& BufferHolding(TDirectSound& device, const WAVEFORMATEX& format,
                                  const void* bytes, std::uint32_t size) {
  DSBUFFERDESC description;
  description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
  description.dwBufferBytes = size;
  description.lpwfxFormat = &format;
  auto* buffer = new TDirectSoundBuffer(device, description);
  void* first = nullptr;
  void* second = nullptr;
  std::uint32_t firstLength = 0;
  std::uint32_t secondLength = 0;
  // The lock starts at 0 and spans the whole buffer, so nothing wraps round and only the first
  // part is filled.
  buffer->Lock(0, size, first, firstLength, second, secondLength, 0);
  std::memcpy(first, bytes, firstLength);
  buffer->Unlock(first, firstLength, second, secondLength);
  return *buffer;
}

std::vector<std::int16_t> ChannelOf(const std::vector<std::int16_t>& samples,
                                    std::uint16_t channels, std::uint16_t channel) {
  std::vector<std::int16_t> out;
  // For 2 channels and channel 1 this takes indexes 1, 3, 5 and so on; channels must not be 0, or
  // i would never advance.
  for (std::size_t i = channel; i < samples.size(); i += channels) out.push_back(samples[i]);
  return out;
}

int Peak(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  // The peak is an int because -32768 counts as 32768, one more than 16 bits hold; no samples give
  // 0.
  for (const std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

}  // namespace turnova
