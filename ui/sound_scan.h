#pragma once

#include <array>
#include <cstdint>

#include "engine/dsmixer.h"

namespace turnova {

// The last waveform columns a deck's monitor computed: per column the high and low sample of
// two sample slots, offset binary (128 is silence).
using DeckGraph = std::array<std::array<std::uint8_t, 4>, 110>;

// Scans the channel's staging memory from the play cursor `cursor` into the columns: per column
// the highest and lowest value (offset binary) of the most significant byte of the last sample
// of each frame (slot 0) and, for more than one channel, of the sample before it (slot 1); the
// columns together cover one tick of `intervalMs`. Returns the level meter's position (0 to
// 100), from the extremes of the last slot scanned.
int scan_sound(const TDSMixerChannel& channel, std::uint32_t cursor, std::uint32_t intervalMs,
               DeckGraph& columns);

}  // namespace turnova
