#pragma once

#include <cstddef>
#include <cstdint>

namespace turnova {

// The records and codes of the sound card's mixer interface, as the console's mixer model and
// master panel use them. A card backend fills them; the model copies them unchanged.

using MMRESULT = std::uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

// The handle of an open mixer device.
using HMIXER = std::uintptr_t;

// Notifications a mixer device sends while it is open: the first parameter is the device's
// handle, the second the line or control identifier.
constexpr std::uint32_t MM_MIXM_LINE_CHANGE = 976;
constexpr std::uint32_t MM_MIXM_CONTROL_CHANGE = 977;

constexpr int MAXPNAMELEN = 32;
constexpr int MIXER_SHORT_NAME_CHARS = 16;
constexpr int MIXER_LONG_NAME_CHARS = 64;

struct MIXERCAPS {
  std::uint16_t wMid = 0;  // manufacturer identifier
  std::uint16_t wPid = 0;  // product identifier
  std::uint32_t vDriverVersion = 0;
  char szPname[MAXPNAMELEN] = {};
  std::uint32_t fdwSupport = 0;
  std::uint32_t cDestinations = 0;
};

// Line component types.
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x0004;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007;
constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;

struct MIXERLINE {
  std::uint32_t cbStruct = sizeof(MIXERLINE);
  std::uint32_t dwDestination = 0;
  std::uint32_t dwSource = 0;
  std::uint32_t dwLineID = 0;
  std::uint32_t fdwLine = 0;
  std::uint32_t dwComponentType = 0;
  std::uint32_t cChannels = 0;
  std::uint32_t cConnections = 0;
  std::uint32_t cControls = 0;
  char szShortName[MIXER_SHORT_NAME_CHARS] = {};
  char szName[MIXER_LONG_NAME_CHARS] = {};
};

// Which line a line query describes.
enum class LineQuery { Destination, Source };

// Control types.
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_BASS = 0x50030002;
constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_TREBLE = 0x50030003;

struct MIXERCONTROL {
  std::uint32_t cbStruct = sizeof(MIXERCONTROL);
  std::uint32_t dwControlID = 0;
  std::uint32_t dwControlType = 0;
  std::uint32_t fdwControl = 0;
  std::uint32_t cMultipleItems = 0;
  char szShortName[MIXER_SHORT_NAME_CHARS] = {};
  char szName[MIXER_LONG_NAME_CHARS] = {};
  struct {
    std::uint32_t dwMinimum = 0;
    std::uint32_t dwMaximum = 0;
  } Bounds;
  struct {
    std::uint32_t cSteps = 0;
  } Metrics;
};

// Copies `text` into a fixed name field, cut to fit, always ending in a zero.
template <std::size_t N>
void set_name(char (&field)[N], const char* text) {
  std::size_t i = 0;
  for (; i + 1 < N && text[i] != '\0'; ++i) field[i] = text[i];
  for (; i < N; ++i) field[i] = '\0';
}

}  // namespace turnova
