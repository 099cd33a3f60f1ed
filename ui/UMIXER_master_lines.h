#pragma once

// The master panel's line rows, shared by its handlers and its following of the card.

#include <array>
#include <cstdint>

#include "ui/UMIXER.h"

namespace turnova {

// One line slider with the auxiliary device it drives and its balance slider, if any (a line
// without one is always centred).
struct MasterLine {
  TrackBar* Tform_mixer::*slider;
  const char* hintPrefix;
  std::uint32_t device;
  TrackBar* Tform_mixer::*balance;
};

inline constexpr std::array<MasterLine, 7> kMasterLines = {{
    {&Tform_mixer::TrackBar6, "Volume Master    ", 5, &Tform_mixer::TrackBar13},
    {&Tform_mixer::TrackBar7, "Volume de Onda (Mp3)    ", 0, &Tform_mixer::TrackBar14},
    {&Tform_mixer::TrackBar8, "Volume MIDI    ", 1, &Tform_mixer::TrackBar15},
    {&Tform_mixer::TrackBar9, "Volume do CD    ", 2, &Tform_mixer::TrackBar16},
    {&Tform_mixer::TrackBar10, "Entrada de Linha   ", 3, &Tform_mixer::TrackBar17},
    {&Tform_mixer::TrackBar11, "Entrada de Microfone   ", 4, nullptr},
    {&Tform_mixer::TrackBar12, "Volume do Alto-Falante do Pc  ", 6, nullptr},
}};

// The order in which the lines are read from the card: the master last, so that the level bars
// end up showing it.
inline constexpr std::array<const MasterLine*, 7> kMasterLinesReadOrder = {
    &kMasterLines[1], &kMasterLines[2], &kMasterLines[3], &kMasterLines[4],
    &kMasterLines[5], &kMasterLines[6], &kMasterLines[0]};

}  // namespace turnova
