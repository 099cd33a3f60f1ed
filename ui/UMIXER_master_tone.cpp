// The master panel's treble and bass: the tone mixer, where its tone controls are, and the
// sliders that read and write them.

#include "ui/UMIXER.h"

namespace turnova {
namespace {

// Keeps two sliders and the card's bass and treble controls in step, in both directions.
// cria_equalizador() builds the mixer and notes where the controls are; locateTone() turns that
// note back into a control before a read or a write. The last value read is kept in knownTones_,
// which lets followCard() pass over changes the panel already knows.
constexpr int kBass = 2;
constexpr int kTreble = 3;

}  // namespace

void Tform_mixer::cria_equalizador() {
  // Assigning destroys the mixer of an earlier call, so this must not run inside that mixer's own
  // callbacks; after a loss, retryCard() calls it from a later tick.
  ToneMixer = std::make_unique<TAudioMixer>(services_.card);
  // The sliders follow the card when another program changes it.
  ToneMixer->OnControlChange = [this](TAudioMixer*, std::uintptr_t, int) { followCard(); };
  ToneMixer->OnLineChange = ToneMixer->OnControlChange;
  ToneMixer->OnDeviceLost = [this](TAudioMixer*, std::uintptr_t, int) { cardLost(); };
  if (ToneMixer->MixerCount() == 0 || ToneMixer->Destinations() == nullptr) return;
  const TMixerDestinations& destinations = *ToneMixer->Destinations();
  const auto examine = [this](int d, int k, const TMixerControls& controls) {
    for (int c = 0; c < controls.Count(); ++c) {
      const std::uint32_t type = controls.Items(c).dwControlType;
      if (type != MIXERCONTROL_CONTROLTYPE_BASS && type != MIXERCONTROL_CONTROLTYPE_TREBLE) {
        continue;
      }
      // Each kind keeps its own place, so bass is written to bass and treble to treble.
      TonePlace& place = type == MIXERCONTROL_CONTROLTYPE_BASS ? ToneBass : ToneTreble;
      // A connection of -1 means the destination's own controls: 0, -1, 2 is the third control of
      // the first destination. The scan does not stop at a match, so the last one found stays.
      place = {QString::number(d), QString::number(k), QString::number(c)};
    }
  };
  for (int d = 0; d < destinations.Count(); ++d) {
    const TMixerDestination& destination = destinations.Items(d);
    examine(d, -1, destination.Controls);
    for (int k = 0; k < destination.Connections.Count(); ++k) {
      examine(d, k, destination.Connections.Items(k).Controls);
    }
  }
}

const MIXERCONTROL* Tform_mixer::locateTone(int kind, TrackBar* slider) {
  const TonePlace& place = kind == kBass ? ToneBass : ToneTreble;
  bool numbers[3] = {};
  const int d = place.Destination.toInt(&numbers[0]);
  const int k = place.Connection.toInt(&numbers[1]);
  const int c = place.Control.toInt(&numbers[2]);
  const TMixerDestinations* destinations = ToneMixer ? ToneMixer->Destinations() : nullptr;
  // The noted place may come from an earlier mixer, so it is checked against the present one, d
  // before Items(d) is used.
  const bool found = (kind == kBass || kind == kTreble) && destinations != nullptr && numbers[0] &&
                     numbers[1] && numbers[2] && d >= 0 && d < destinations->Count() && k >= -1 &&
                     k < destinations->Items(d).Connections.Count();
  const TMixerControls* controls = !found ? nullptr
                                   : k == -1
                                       ? &destinations->Items(d).Controls
                                       : &destinations->Items(d).Connections.Items(k).Controls;
  if (controls == nullptr || c < 0 || c >= controls->Count()) {
    slider->setEnabled(false);
    return nullptr;
  }
  return &controls->Items(c);
}

void Tform_mixer::atualiza_equalizador(int kind, TrackBar* slider) {
  const MIXERCONTROL* control = locateTone(kind, slider);
  if (control == nullptr) return;
  std::uint32_t value = 0;
  if (services_.card.GetControlValue(ToneMixer->MixerHandle(), control->dwControlID, value) ==
      MMSYSERR_NOERROR) {
    knownTones_[static_cast<std::size_t>(kind)] = value;
  }
  // Up is negative on the slider, in steps of 4000: 30000 gives -7, the remainder dropped.
  slider->SetPosition(-static_cast<int>(value / 4000));
  slider->SetSelStart(slider->Position());
}

void Tform_mixer::equaliza(int kind, TrackBar* slider) {
  const MIXERCONTROL* control = locateTone(kind, slider);
  if (control == nullptr) return;
  slider->setEnabled(true);
  // The position must be zero or below: -7 gives 28000, while a positive one would wrap to a huge
  // unsigned value.
  const std::uint32_t value = static_cast<std::uint32_t>(slider->Position() * -4000);
  slider->SetSelStart(slider->Position());
  services_.card.SetControlValue(ToneMixer->MixerHandle(), control->dwControlID, value);
  // What the card made of the value is what its notification will show.
  std::uint32_t kept = 0;
  if (services_.card.GetControlValue(ToneMixer->MixerHandle(), control->dwControlID, kept) ==
      MMSYSERR_NOERROR) {
    // With the kept value noted, the notification of this write finds no difference and leaves the
    // slider alone.
    knownTones_[static_cast<std::size_t>(kind)] = kept;
  }
}

// Afterwards locateTone() finds no mixer, so reads and writes end early and disable their slider.
void Tform_mixer::destroi_equalizador() { ToneMixer.reset(); }

void Tform_mixer::TrackBar19Change(QObject*) { equaliza(kTreble, TrackBar19); }

void Tform_mixer::TrackBar20Change(QObject*) { equaliza(kBass, TrackBar20); }

}  // namespace turnova
