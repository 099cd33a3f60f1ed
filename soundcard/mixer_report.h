#pragma once

#include <string>

#include "soundcard/card_backend.h"

namespace turnova {

// What the mixer model sees on the card, as text: each mixer device with its destinations and
// their connections, every line's controls with kind, range and current value, then the seven
// auxiliary volumes. "no mixer device" when the card has none.
std::string ReportMixer(CardBackend& card);

}  // namespace turnova
