#pragma once

#include <cstdint>
#include <optional>

namespace turnova {

// The master panel's line volumes: a level (0 silent .. 15 loudest) at a balance position (1 ..
// 11, 6 centred; below 6 the right side is turned down, above 6 the left) as one auxiliary
// volume (left word in the low 16 bits, right in the high), and back.

inline constexpr int kCentredBalance = 6;

// The volume a line slider at `level` with its balance at `balance` writes.
std::uint32_t balanced_volume(int level, int balance);

// The level and balance that write the volume nearest to `volume`: what the card holds, seen as
// slider positions. `balance` is the line's balance position now, kept when another comes no
// nearer (a silent line, the lowest levels); none for a line without a balance slider, which is
// always centred.
struct LineSetting {
  int level;
  int balance;
};
LineSetting line_setting(std::uint32_t volume, std::optional<int> balance);

}  // namespace turnova
