/*
 * A one-way flag per stream turns its output to silence once it is seen off its starting place,
 * and a map from device to last place decides whether that device may start again.
 */
#include "engine/stream_home.h"

#include <cstring>

#include "engine/software_mixer.h"

namespace turnova {

bool StreamHome::NowOn(std::uint32_t place) {
  if (place == place_) return false;
  // The exchange gives true to one caller only, even if several threads notice the move together.
  return !moved_.exchange(true);
}

std::optional<std::string> StreamHome::Failure() const {
  if (!moved_.load()) return std::nullopt;
  return kMovedReason;
}

void StreamHome::Render(SoftwareMixer& mixer, void* output, std::uint32_t frames,
                        std::uint8_t silence, std::uint32_t blockAlign) const {
  if (Moved()) {
    std::memset(output, silence, static_cast<std::size_t>(frames) * blockAlign);
    return;
  }
  mixer.Render(output, frames);
}

bool DeviceHomes::MayStart(
    const std::string& device,
    const std::function<std::optional<bool>(const std::string&)>& present) const {
  const auto home = homes_.find(device);
  if (home == homes_.end()) return true;
  return present(home->second).value_or(true);
}

}  // namespace turnova
