#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "soundcard/card_backend.h"

namespace turnova {

// A sound card for tests: scripted mixer devices, lines, controls and auxiliary volumes. Every
// write and every auxiliary read is recorded. Each change, a write's or one "from another
// program", notifies the open devices of the card when the test polls, as a real card's events
// wait for the event loop.
class VirtualSoundCard : public CardBackend {
 public:
  struct Control {
    std::uint32_t type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    std::string name;
    std::uint32_t value = 0;
    std::uint32_t id = 0;  // given by the card, unique on its device
  };
  struct Line {
    std::string name;
    std::uint32_t componentType = MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
    std::vector<Control> controls;
    std::vector<Line> sources;  // of a destination
    bool describable = true;    // false: the device refuses to describe the line
    bool controlsReadable = true;
    std::uint32_t id = 0;  // given by the card

    static Line Make(std::string name, std::uint32_t componentType, std::vector<Control> controls,
                     std::vector<Line> sources = {}) {
      Line made;
      made.name = std::move(name);
      made.componentType = componentType;
      made.controls = std::move(controls);
      made.sources = std::move(sources);
      return made;
    }
  };
  struct Device {
    std::string name = "Virtual Mixer";
    std::uint16_t manufacturer = 1;
    std::uint16_t product = 1;
    std::uint32_t driverVersion = 0x0100;
    std::vector<Line> destinations;
    bool opens = true;  // false: opening the device fails
  };
  struct Write {
    enum class Kind { Aux, Control } kind;
    std::uint32_t target;  // auxiliary device number, or control identifier
    std::uint32_t value;
    bool operator==(const Write&) const = default;
  };

  // `aux`: the auxiliary volumes by device number (their count is the device count); an absent
  // one fails its reads and writes.
  explicit VirtualSoundCard(std::vector<Device> devices = {},
                            std::vector<std::optional<std::uint32_t>> aux = {});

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

  // Another program sets an auxiliary volume or a control.
  void ChangeAuxFromOutside(std::uint32_t device, std::uint32_t volume);
  void ChangeControlFromOutside(std::uint32_t device, std::uint32_t controlId, std::uint32_t value);
  // The card goes out of reach, as when its sound server goes away: the open devices hear of it
  // at the next poll, and until it returns nothing opens and no auxiliary volume answers.
  void LoseFromOutside();
  void ReturnFromOutside() { lost_ = false; }
  // Delivers the notifications of the changes made since the last poll.
  void Poll();

  // The control with this identifier on device `device`.
  Control* FindControl(std::uint32_t device, std::uint32_t controlId);
  std::size_t OpenCount() const;

  std::vector<Write> writes;
  std::vector<std::uint32_t> auxReads;
  std::vector<std::optional<std::uint32_t>> aux;
  std::vector<Device> devices;
  // Auxiliary devices that play their role on the element of another, as on a card whose only
  // playback element is PCM (master and wave both): reads and writes of the first reach the
  // volume of the second.
  std::map<std::uint32_t, std::uint32_t> sharedAux;

 private:
  struct Opened {
    std::uint32_t device;
    MixerCallback callback;
    bool open;
  };
  Opened* find(HMIXER handle);
  std::uint32_t elementOf(std::uint32_t device) const;
  Line* findLine(std::uint32_t device, std::uint32_t lineId);
  struct Notification {
    std::uint32_t device;
    std::uint32_t message;
    std::uint32_t id;
  };

  std::vector<Opened> opened_;  // a handle is its position plus one
  std::vector<Notification> pending_;
  bool lost_ = false;
};

}  // namespace turnova
