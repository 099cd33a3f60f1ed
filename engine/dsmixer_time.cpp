#include <stdexcept>

#include "engine/dsmixer.h"

namespace turnova {

void TDSMixerChannelTime::AddPosTime(std::int32_t Position, std::int32_t MediaTime) {
  Positions[NextSlot] = Position;
  MediaTimes[NextSlot] = MediaTime;
  NextSlot = (NextSlot + 1) % kSlots;
}

std::int32_t TDSMixerChannelTime::GetPosTime(std::int32_t Position) const {
  const std::optional<std::int32_t> time = FindPosTime(Position);
  if (!time) throw std::runtime_error("Internal Error: unable to GetPosTime");
  return *time;
}

std::optional<std::int32_t> TDSMixerChannelTime::FindPosTime(std::int32_t Position) const {
  // From the newest pair backwards; the oldest slot never serves as a lower bound, and a pair of
  // equal positions brackets nothing.
  int upper = NextSlot - 1 < 0 ? kSlots - 1 : NextSlot - 1;
  for (;;) {
    const int lower = upper - 1 < 0 ? kSlots - 1 : upper - 1;
    if (lower == NextSlot) return std::nullopt;
    if (Positions[lower] <= Position && Position < Positions[upper]) {
      const double span = static_cast<double>(MediaTimes[upper]) - MediaTimes[lower];
      return static_cast<std::int32_t>(
          MediaTimes[lower] + (static_cast<double>(Position) - Positions[lower]) * span /
                                  (static_cast<double>(Positions[upper]) - Positions[lower]));
    }
    upper = lower;
  }
}

}  // namespace turnova
