#pragma once

#include <cstdint>
#include <vector>

#include "engine/DDirectSound.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {

// A new looping buffer on `device` (volume, pan and frequency control) holding `bytes` of PCM
// in `format`, not yet playing; the device owns it.
TDirectSoundBuffer& BufferHolding(TDirectSound& device, const WAVEFORMATEX& format,
                                  const void* bytes, std::uint32_t size);

// The sine the tests of every folder write.
using test::SineFrames;

// One channel of interleaved 16-bit samples.
std::vector<std::int16_t> ChannelOf(const std::vector<std::int16_t>& samples,
                                    std::uint16_t channels, std::uint16_t channel);

using test::ToneFrequency;
// The largest absolute sample.
int Peak(const std::vector<std::int16_t>& samples);

}  // namespace turnova
