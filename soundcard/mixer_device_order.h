#pragma once

#include <optional>
#include <string>
#include <vector>

namespace turnova {

// An ALSA control device the card backend offers as a mixer device.
struct ControlDevice {
  std::string name;
  int card;  // the card it belongs to; -1 for one of no card of its own (a sound server's)
};

// The mixer devices in order: ALSA's `default` control device first whenever there is one
// (a sound server's, or the card the system plays on by default, which need not be card 0: on
// many laptops card 0 is the HDMI output, without a volume of its own), then the control device
// of every other card (hw:N), in the cards' order. `byDefault` is the default device, if any.
std::vector<ControlDevice> mixer_device_order(const std::optional<ControlDevice>& byDefault,
                                              const std::vector<int>& cards);

}  // namespace turnova
