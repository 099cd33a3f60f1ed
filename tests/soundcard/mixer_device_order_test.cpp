// The order of the sound card's mixer devices: the system's default first whenever it exists.
#include "soundcard/mixer_device_order.h"

#include <gtest/gtest.h>

namespace turnova {
namespace {

// Flattens each device to "name/card", so that the expected orders can be written as plain
// strings, for example "default/-1".
std::vector<std::string> Names(const std::vector<ControlDevice>& devices) {
  std::vector<std::string> names;
  for (const ControlDevice& device : devices) {
    names.push_back(device.name + "/" + std::to_string(device.card));
  }
  return names;
}

TEST(MixerDeviceOrder, TheDefaultControlDeviceComesFirstWheneverItExists) {
  // A default with card -1 stands for no particular card, so every card is still listed after it.
  // A default on a real card takes that card's place: with default 1 and cards 0 and 1, "hw:1" is
  // left out, or the same card would appear twice.
  const struct {
    const char* situation;
    std::optional<ControlDevice> byDefault;
    std::vector<int> cards;
    std::vector<std::string> order;
  } cases[] = {
      {"a sound server's default",
       ControlDevice{"default", -1},
       {0, 1},
       {"default/-1", "hw:0/0", "hw:1/1"}},
      {"ALSA only, HDMI as card 0, the analog card 1 the default",
       ControlDevice{"default", 1},
       {0, 1},
       {"default/1", "hw:0/0"}},
      {"ALSA only, card 0 the default",
       ControlDevice{"default", 0},
       {0, 2},
       {"default/0", "hw:2/2"}},
      {"no default", std::nullopt, {0, 1}, {"hw:0/0", "hw:1/1"}},
      {"a default without cards", ControlDevice{"default", -1}, {}, {"default/-1"}},
      {"nothing", std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    // The cards 0 and 2 show that names follow the card numbers, not positions in the list.
    EXPECT_EQ(Names(mixer_device_order(c.byDefault, c.cards)), c.order);
  }
}

}  // namespace
}  // namespace turnova
