#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "soundcard/card_backend.h"

typedef struct _snd_mixer snd_mixer_t;

namespace turnova {

// The sound card through alsa-lib's simple mixer elements.
// - Mixer devices: ALSA's `default` control device first whenever it exists (on a desktop the
//   sound server's, on ALSA alone the card the system plays on), then every other card (hw:N);
//   each one that has a mixer.
// - One destination, the card's main playback element ("Master", else the first element with
//   a playback volume), with its volume and mute and the card's bass and treble; its sources
//   are the other playback elements with their volume and mute.
// - The auxiliary volumes are playback elements of the first device chosen by role (0 "PCM" or
//   "Wave", 1 "Synth" or "MIDI", 2 "CD", 3 "Line", 4 "Mic", 5 the main element, 6 "PC Speaker"
//   or "Beep"), read and written through that device's open mixer when there is one.
// Notifications come from alsa-lib's event poll on the main thread's event loop.
class AlsaCardBackend : public CardBackend {
 public:
  AlsaCardBackend();
  ~AlsaCardBackend() override;

  std::uint32_t MixerCount() override;
  MMRESULT Open(std::uint32_t index, HMIXER& handle, MixerCallback callback) override;
  MMRESULT Caps(std::uint32_t index, MIXERCAPS& caps) override;
  MMRESULT LineInfo(HMIXER handle, MIXERLINE& line, LineQuery query) override;
  MMRESULT LineControls(HMIXER handle, std::uint32_t lineId, std::uint32_t count,
                        MIXERCONTROL* controls) override;
  MMRESULT GetControlValue(HMIXER handle, std::uint32_t controlId, std::uint32_t& value) override;
  MMRESULT SetControlValue(HMIXER handle, std::uint32_t controlId, std::uint32_t value) override;
  MMRESULT Close(HMIXER handle) override;
  std::uint32_t AuxCount() override;
  MMRESULT AuxGetVolume(std::uint32_t device, std::uint32_t& volume) override;
  MMRESULT AuxSetVolume(std::uint32_t device, std::uint32_t volume) override;

  struct OpenMixer;

 private:
  struct Device {
    std::string name;  // ALSA's name of the control device
    std::string product;
    int card;       // -1 for a default device of no card of its own
    bool playback;  // whether it has a main playback element, so a destination
  };
  void enumerate();
  OpenMixer* find(HMIXER handle);
  snd_mixer_t* auxMixer();

  std::vector<Device> devices_;
  bool enumerated_ = false;
  std::map<HMIXER, std::unique_ptr<OpenMixer>> open_;
  HMIXER nextHandle_ = 1;
  snd_mixer_t* aux_ = nullptr;
};

}  // namespace turnova
