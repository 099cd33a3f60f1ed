/*
 * Turns a card's mixer model into indented text, one line for each device, line, control and
 * auxiliary volume. A single TAudioMixer is moved from device to device by id. Names and ranges
 * come from the model it builds, while current values are asked of the card through the mixer's
 * open handle. A failure becomes text in its place and the report goes on with the next item.
 */
#include "soundcard/mixer_report.h"

#include <cstring>
#include <string>

#include "soundcard/AMixer.h"

namespace turnova {
namespace {

std::string kindOf(std::uint32_t type) {
  switch (type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
      return "volume";
    case MIXERCONTROL_CONTROLTYPE_MUTE:
      return "mute";
    case MIXERCONTROL_CONTROLTYPE_BASS:
      return "bass";
    case MIXERCONTROL_CONTROLTYPE_TREBLE:
      return "treble";
    default:
      return "type " + std::to_string(type);
  }
}

// Bounds the scan at N, so a name that fills its field without a terminating zero is read only up
// to the field's end.
template <std::size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void reportControls(const TAudioMixer& mixer, const TMixerControls& controls,
                    const std::string& indent, std::string& out) {
  for (int i = 0; i < controls.Count(); ++i) {
    const MIXERCONTROL& control = controls.Items(i);
    std::uint32_t value = 0;
    const bool read = mixer.Card().GetControlValue(mixer.MixerHandle(), control.dwControlID,
                                                   value) == MMSYSERR_NOERROR;
    out += indent + "control " + std::to_string(i) + ": " + text(control.szName) + ", " +
           kindOf(control.dwControlType) + " " + std::to_string(control.Bounds.dwMinimum) + ".." +
           std::to_string(control.Bounds.dwMaximum) + " = " +
           (read ? std::to_string(value) : std::string("unreadable")) + "\n";
  }
}

}  // namespace

std::string ReportMixer(CardBackend& card) {
  TAudioMixer mixer(card);
  // Returns ahead of the auxiliary loop, so a card without mixer devices gives this one line
  // whatever its AuxCount().
  if (mixer.MixerCount() == 0) return "no mixer device\n";
  std::string out;
  for (std::uint32_t id = 0; id < mixer.MixerCount(); ++id) {
    mixer.SetMixerId(static_cast<int>(id));
    // A null pointer here is the sign that the device just selected did not open; the test must
    // come before the dereference below.
    if (mixer.Destinations() == nullptr) {
      out += "mixer " + std::to_string(id) + " does not open\n";
      continue;
    }
    out += "mixer " + std::to_string(id) + ": " + mixer.ProductName() + "\n";
    const TMixerDestinations& destinations = *mixer.Destinations();
    for (int d = 0; d < destinations.Count(); ++d) {
      const TMixerDestination& destination = destinations.Items(d);
      out += "  destination " + std::to_string(d) + ": " + text(destination.LineInfo.szName) + "\n";
      reportControls(mixer, destination.Controls, "    ", out);
      for (int k = 0; k < destination.Connections.Count(); ++k) {
        const TMixerConnection& connection = destination.Connections.Items(k);
        out +=
            "    connection " + std::to_string(k) + ": " + text(connection.LineInfo.szName) + "\n";
        reportControls(mixer, connection.Controls, "      ", out);
      }
    }
  }
  const std::uint32_t auxCount = card.AuxCount();
  for (std::uint32_t device = 0; device < auxCount; ++device) {
    std::uint32_t volume = 0;
    out += "aux " + std::to_string(device) + ": ";
    if (card.AuxGetVolume(device, volume) == MMSYSERR_NOERROR) {
      // The left channel is in the low 16 bits and the right in the high ones: 0x8000FFFF prints
      // left 65535 right 32768.
      out += "left " + std::to_string(volume & 0xFFFF) + " right " + std::to_string(volume >> 16);
    } else {
      out += "none";
    }
    out += "\n";
  }
  return out;
}

}  // namespace turnova
