// The master panel follows the card: a change another program makes (the desktop's volume
// control, amixer) moves the sliders it concerns.

#include "ui/UMIXER.h"

namespace turnova {

void Tform_mixer::followCard() {
  struct Line {
    std::uint32_t device;
    TrackBar* slider;
  };
  for (const Line& line :
       {Line{0, TrackBar7}, Line{1, TrackBar8}, Line{2, TrackBar9}, Line{3, TrackBar10},
        Line{4, TrackBar11}, Line{6, TrackBar12}, Line{5, TrackBar6}}) {
    std::uint32_t volume = 0;
    if (services_.card.AuxGetVolume(line.device, volume) == MMSYSERR_NOERROR &&
        knownVolumes_[line.device] != volume) {
      atualiza_volmaster(line.device, line.slider, true);
    }
  }
  // The level bars show the master, whichever line changed.
  atualiza_volmaster(5, TrackBar6, false);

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
