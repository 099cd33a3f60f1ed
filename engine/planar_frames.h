#pragma once

#include <cstdint>

#include "engine/wave_format.h"

namespace turnova {

// Reads `count` packed PCM frames of one format into separate left and right floats, folded to
// stereo as ReadStereoFrame folds them.
using PlanarReader = void (*)(const std::uint8_t* frames, std::uint32_t count, unsigned channels,
                              float* left, float* right);

// The reader for a mixable PCM format, made for its sample width and channel count.
PlanarReader PlanarReaderFor(const WAVEFORMATEX& format);

}  // namespace turnova
