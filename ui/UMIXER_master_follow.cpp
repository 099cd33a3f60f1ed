// The master panel follows the card: a change another program makes (the desktop's volume
// control, amixer) moves the sliders it concerns.

#include "ui/UMIXER.h"
#include "ui/UMIXER_master_lines.h"
#include "ui/master_volume.h"

namespace turnova {

void Tform_mixer::followLines() {
  for (const MasterLine* row : kMasterLinesReadOrder) {
    std::uint32_t volume = 0;
    if (services_.card.AuxGetVolume(row->device, volume) != MMSYSERR_NOERROR ||
        knownVolumes_[row->device] == volume) {
      continue;
    }
    knownVolumes_[row->device] = volume;
    // Level and balance both: a volume key keeps the balance, and the next balance step must
    // start from the louder side where the card has it.
    TrackBar* slider = this->*row->slider;
    TrackBar* balance = row->balance != nullptr ? this->*row->balance : nullptr;
    const LineSetting setting = line_setting(
        volume, balance != nullptr ? std::optional(balance->Position()) : std::nullopt);
    slider->SetPosition(-setting.level);
    slider->SetSelStart(slider->Position());
    if (balance != nullptr) balance->SetPosition(setting.balance);
  }
  // The level bars show the master, whichever line changed.
  atualiza_volmaster(5, TrackBar6, false);
}

void Tform_mixer::followCard() {
  followLines();
  struct Tone {
    int kind;
    TrackBar* slider;
  };
  for (const Tone& tone : {Tone{3, TrackBar19}, Tone{2, TrackBar20}}) {
    if (!tone.slider->isEnabled()) continue;
    const MIXERCONTROL* control = locateTone(tone.kind, tone.slider);
    std::uint32_t value = 0;
    if (control != nullptr &&
        services_.card.GetControlValue(ToneMixer->MixerHandle(), control->dwControlID, value) ==
            MMSYSERR_NOERROR &&
        knownTones_[static_cast<std::size_t>(tone.kind)] != value) {
      atualiza_equalizador(tone.kind, tone.slider);
    }
  }
}

}  // namespace turnova
