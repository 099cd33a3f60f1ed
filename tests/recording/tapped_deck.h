#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/DDirectSound.h"
#include "engine/master_tap.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/sound_test_support.h"

namespace turnova::test {

// A device a deck plays on: it opens, takes a looping buffer of `bytes` and plays it, its stream
// feeding `tap` (none: the preview's device).
struct TappedDeck {
  TappedDeck(VirtualSoundBackend& backend, MasterTap* tap, const std::vector<std::uint8_t>& bytes,
             const std::optional<std::string>& id = std::nullopt)
      : device(backend, id, 0) {
    device.SetPrimaryFormat(PcmFormat(44100, 2, 16));
    device.Interface().SetTap(tap);
    BufferHolding(device, PcmFormat(44100, 2, 16), bytes.data(),
                  static_cast<std::uint32_t>(bytes.size()))
        .Play(DSBPLAY_LOOPING);
    device.Primary().Play(DSBPLAY_LOOPING);
  }
  TDirectSound device;
};

}  // namespace turnova::test
