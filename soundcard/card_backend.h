#pragma once

#include <cstdint>
#include <functional>

#include "soundcard/mmsystem.h"

namespace turnova {

// Sent to an open mixer device when the card can no longer be reached (its sound server went
// away): the device tells nothing more, and its handle stays valid until it is closed.
constexpr std::uint32_t kMixerDeviceLost = 0x8000;

// Receives the notifications of an open mixer device: message, device handle, line or control.
using MixerCallback = std::function<void(std::uint32_t message, HMIXER handle, std::uint32_t id)>;

// The sound card's own volumes: its mixer devices with their lines and controls, and the seven
// auxiliary volumes (0 wave, 1 synthesizer, 2 CD, 3 line in, 4 microphone, 5 master, 6 PC
// speaker), each a packed word pair (left in the low 16 bits, right in the high 16 bits).
// alsa-lib in the program, a scripted card in tests.
class CardBackend {
 public:
  virtual ~CardBackend() = default;

  virtual std::uint32_t MixerCount() = 0;
  // Opens device `index`; while it is open, `callback` receives its change notifications on
  // the main thread.
  virtual MMRESULT Open(std::uint32_t index, HMIXER& handle, MixerCallback callback) = 0;
  virtual MMRESULT Caps(std::uint32_t index, MIXERCAPS& caps) = 0;
  // Describes the destination `line.dwDestination`, or its source `line.dwSource`.
  virtual MMRESULT LineInfo(HMIXER handle, MIXERLINE& line, LineQuery query) = 0;
  // Fills `count` records with the controls of line `lineId`, in the device's order.
  virtual MMRESULT LineControls(HMIXER handle, std::uint32_t lineId, std::uint32_t count,
                                MIXERCONTROL* controls) = 0;
  // One control's value, the same on all its channels.
  virtual MMRESULT GetControlValue(HMIXER handle, std::uint32_t controlId,
                                   std::uint32_t& value) = 0;
  virtual MMRESULT SetControlValue(HMIXER handle, std::uint32_t controlId, std::uint32_t value) = 0;
  virtual MMRESULT Close(HMIXER handle) = 0;

  // 7 when the card has a mixer, else 0.
  virtual std::uint32_t AuxCount() = 0;
  virtual MMRESULT AuxGetVolume(std::uint32_t device, std::uint32_t& volume) = 0;
  virtual MMRESULT AuxSetVolume(std::uint32_t device, std::uint32_t volume) = 0;
};

}  // namespace turnova
