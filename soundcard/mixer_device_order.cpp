#include "soundcard/mixer_device_order.h"

namespace turnova {

std::vector<ControlDevice> mixer_device_order(const std::optional<ControlDevice>& byDefault,
                                              const std::vector<int>& cards) {
  std::vector<ControlDevice> order;
  if (byDefault) order.push_back(*byDefault);
  for (const int card : cards) {
    // The default's own card is there already, under the default's name.
    if (byDefault && byDefault->card == card) continue;
    order.push_back({"hw:" + std::to_string(card), card});
  }
  return order;
}

}  // namespace turnova
