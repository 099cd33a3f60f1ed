// The master panel: start-up, the line volume and balance sliders, the level bars, and the
// output device menu.

#include <algorithm>

#include "ui/UMIXER.h"
#include "ui/UMIXER_master_lines.h"
#include "ui/master_volume.h"

namespace turnova {

void Tform_mixer::connectMasterHandlers() {
  for (const MasterLine& row : kMasterLines) {
    (this->*row.slider)->OnChange = handler(&Tform_mixer::TrackBar11Change);
    if (row.balance != nullptr) {
      (this->*row.balance)->OnChange = handler(&Tform_mixer::TrackBar11Change);
    }
  }
  TrackBar19->OnChange = handler(&Tform_mixer::TrackBar19Change);
  TrackBar20->OnChange = handler(&Tform_mixer::TrackBar20Change);
}

void Tform_mixer::startMasterPanel() {
  const std::uint32_t count = services_.card.AuxCount();
  if (count == 0) {
    GroupBox13->setEnabled(false);
    return;
  }
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, kMasterLines.size()); ++i) {
    (this->*kMasterLines[i].slider)->setEnabled(true);
  }
  cria_equalizador();
  readCard();
  // With no output device at all this raises the engine's error, and the menu stays empty.
  addDeviceItems(PopupMenu1, QStringLiteral("Device"), &Tform_mixer::device_atual);
  if (PopupMenu1->Count() > 0) PopupMenu1->Item(0)->setChecked(true);
  buildCueMenu();
  buildRecordingMenu();
  buildBroadcastMenu();
}

void Tform_mixer::addDeviceItems(PopupMenu* menu, const QString& namePrefix,
                                 void (Tform_mixer::*onClick)(QObject*)) {
  const int devices = mixer_01->DeviceCount();
  for (int i = 0; i < devices; ++i) {
    MenuItem* item = menu->AddRadio(QString::fromStdString(mixer_01->GetDeviceName(i)),
                                    namePrefix + QString::number(i));
    item->Tag = i;
    item->OnClick = handler(onClick);
  }
}

void Tform_mixer::readCard() {
  for (const MasterLine* row : kMasterLinesReadOrder) {
    atualiza_volmaster(row->device, this->*row->slider, true);
  }
  atualiza_equalizador(3, TrackBar19);
  atualiza_equalizador(2, TrackBar20);
}

void Tform_mixer::cardLost() {
  cardLost_ = true;
  GroupBox13->setEnabled(false);
}

void Tform_mixer::retryCard() {
  // The old tone mixer goes here, outside the card's own notification.
  cria_equalizador();
  if (ToneMixer->Destinations() == nullptr) return;
  cardLost_ = false;
  GroupBox13->setEnabled(true);
  readCard();
}

void Tform_mixer::TrackBar11Change(QObject* Sender) {
  const auto row = std::find_if(kMasterLines.begin(), kMasterLines.end(), [&](const MasterLine& r) {
    return this->*r.slider == Sender || (r.balance != nullptr && this->*r.balance == Sender);
  });
  if (row == kMasterLines.end()) return;
  TrackBar* slider = this->*row->slider;
  const int position = slider->Position();
  const int balance = row->balance != nullptr ? (this->*row->balance)->Position() : kCentredBalance;

  slider->setToolTip(QString::fromUtf8(row->hintPrefix) +
                     QString::number(100 - ((15 + position) * 100 / 15)) + QStringLiteral("%"));
  slider->SetSelStart(position);
  services_.card.AuxSetVolume(row->device, balanced_volume(-position, balance));
  // What the card made of the value (its own steps) is what its notification will show; the
  // line moved stays where the user put it.
  std::uint16_t readLeft = 0;
  std::uint16_t readRight = 0;
  GetVolumes(row->device, readLeft, readRight);
  // Another role the card plays on the same element (master and wave both on PCM) moved with
  // it; its sliders follow now, so that its next move starts from what the card holds. This
  // ends with the level bars showing the master.
  followLines();
}

bool Tform_mixer::GetVolumes(std::uint32_t device, std::uint16_t& left, std::uint16_t& right) {
  std::uint32_t volume = 0;
  if (services_.card.AuxGetVolume(device, volume) != MMSYSERR_NOERROR) return false;
  if (device < knownVolumes_.size()) knownVolumes_[device] = volume;
  left = static_cast<std::uint16_t>(volume & 0xFFFF);
  right = static_cast<std::uint16_t>(volume >> 16);
  return true;
}

void Tform_mixer::atualiza_volmaster(std::uint32_t device, TrackBar* slider, bool move) {
  std::uint16_t left = 0;
  std::uint16_t right = 0;
  if (!GetVolumes(device, left, right)) {
    // A device the card does not have: its slider cannot drive anything.
    if (move) slider->setEnabled(false);
    ProgressBar4->SetPosition(0);
    ProgressBar3->SetPosition(0);
    return;
  }
  if (move) {
    const unsigned average = (static_cast<unsigned>(left) + right) / 2;
    slider->SetPosition(-static_cast<int>(average / 4000));
    slider->SetSelStart(slider->Position());
  }
  ProgressBar4->SetPosition(left);
  ProgressBar3->SetPosition(right);
}

void Tform_mixer::device_atual(QObject* Sender) {
  const auto* item = dynamic_cast<MenuItem*>(Sender);
  if (item == nullptr) return;
  OutputDeviceIndex = static_cast<std::uint16_t>(item->Tag);
  // A choice made while a device is away ends the wait for it.
  fallenBack_.clear();
  if (MenuItem* chosen = PopupMenu1->Item(OutputDeviceIndex)) chosen->setChecked(true);
  // A track loaded before the choice plays on the chosen device; a player that plays keeps its
  // device until its next track.
  for (TDSMixer* mixer : {mixer_00.get(), mixer_01.get(), mixer_02.get()}) {
    selectOutputDevice(*mixer);
  }
}

void Tform_mixer::selectOutputDevice(TDSMixer& mixer) {
  // With headphones chosen, the preview is never heard in the room.
  const bool cue = &mixer == mixer_00.get() && CueDeviceIndex.has_value();
  int index = cue ? *CueDeviceIndex : OutputDeviceIndex;
  // While the room's device is away a player plays on the default device, and returns to the
  // chosen one with the others.
  if (!cue && roomDeviceAway()) {
    fallenBack_[&mixer] = index;
    index = TDSMixer::kDefaultDevice;
  }
  mixer.SelectDevice(index);
  mixer.MoveToSelectedDevice();
}

}  // namespace turnova
