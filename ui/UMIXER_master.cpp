// The master panel: start-up, the line volume and balance sliders, the level bars, and the
// output device menu.

#include <algorithm>
#include <array>

#include "ui/UMIXER.h"

namespace turnova {
namespace {

// One line slider with the auxiliary device it drives and its balance slider, if any.
struct LineRow {
  TrackBar* Tform_mixer::*slider;
  const char* hintPrefix;
  std::uint32_t device;
  TrackBar* Tform_mixer::*balance;
};

constexpr std::array<LineRow, 7> kLineRows = {{
    {&Tform_mixer::TrackBar6, "Volume Master    ", 5, &Tform_mixer::TrackBar13},
    {&Tform_mixer::TrackBar7, "Volume de Onda (Mp3)    ", 0, &Tform_mixer::TrackBar14},
    {&Tform_mixer::TrackBar8, "Volume MIDI    ", 1, &Tform_mixer::TrackBar15},
    {&Tform_mixer::TrackBar9, "Volume do CD    ", 2, &Tform_mixer::TrackBar16},
    {&Tform_mixer::TrackBar10, "Entrada de Linha   ", 3, &Tform_mixer::TrackBar17},
    {&Tform_mixer::TrackBar11, "Entrada de Microfone   ", 4, nullptr},
    {&Tform_mixer::TrackBar12, "Volume do Alto-Falante do Pc  ", 6, nullptr},
}};

constexpr int kCentre = 6;

// The share of the level kept on the side a balance position turns down, in hundredths;
// positions 1 .. 5 turn the right side down, 7 .. 11 the left.
int balanceShare(int balance) {
  constexpr std::array<int, 12> kShares = {100, 12, 20, 40, 60, 80, 100, 80, 60, 40, 20, 12};
  return balance >= 1 && balance <= 11 ? kShares[static_cast<std::size_t>(balance)] : 100;
}

}  // namespace

void Tform_mixer::connectMasterHandlers() {
  for (const LineRow& row : kLineRows) {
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
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, kLineRows.size()); ++i) {
    (this->*kLineRows[i].slider)->setEnabled(true);
  }
  // The master comes last, so the level bars end up showing it.
  for (const LineRow& row : {kLineRows[1], kLineRows[2], kLineRows[3], kLineRows[4], kLineRows[5],
                             kLineRows[6], kLineRows[0]}) {
    atualiza_volmaster(row.device, this->*row.slider, true);
  }
  cria_equalizador();
  atualiza_equalizador(3, TrackBar19);
  atualiza_equalizador(2, TrackBar20);
  // With no output device at all this raises the engine's error, and the menu stays empty.
  const int devices = mixer_01->DeviceCount();
  for (int i = 0; i < devices; ++i) {
    MenuItem* item = PopupMenu1->AddRadio(QString::fromStdString(mixer_01->GetDeviceName(i)),
                                          QStringLiteral("Device%1").arg(i));
    item->Tag = i;
    item->OnClick = handler(&Tform_mixer::device_atual);
  }
  if (PopupMenu1->Count() > 0) PopupMenu1->Item(0)->setChecked(true);
}

void Tform_mixer::TrackBar11Change(QObject* Sender) {
  const auto row = std::find_if(kLineRows.begin(), kLineRows.end(), [&](const LineRow& r) {
    return this->*r.slider == Sender || (r.balance != nullptr && this->*r.balance == Sender);
  });
  if (row == kLineRows.end()) return;
  TrackBar* slider = this->*row->slider;
  const int position = slider->Position();
  const int level = -position;
  const int balance = row->balance != nullptr ? (this->*row->balance)->Position() : kCentre;

  slider->setToolTip(QString::fromUtf8(row->hintPrefix) +
                     QString::number(100 - ((15 + position) * 100 / 15)) + QStringLiteral("%"));
  slider->SetSelStart(position);

  int left = level;
  int right = level;
  if (balance < kCentre) right = level * balanceShare(balance) / 100;
  if (balance > kCentre) left = level * balanceShare(balance) / 100;
  left = std::max(left, 1);
  right = std::max(right, 1);
  std::uint32_t value = 0;
  if (left != 1 || right != 1) {
    value = static_cast<std::uint32_t>(left * 4096 - 1) |
            (static_cast<std::uint32_t>(right * 4096 - 1) << 16);
  }
  services_.card.AuxSetVolume(row->device, value);
  // What the card made of the value (its own steps) is what its notification will show.
  std::uint16_t readLeft = 0;
  std::uint16_t readRight = 0;
  GetVolumes(row->device, readLeft, readRight);
  atualiza_volmaster(5, TrackBar6, false);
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
  if (MenuItem* chosen = PopupMenu1->Item(OutputDeviceIndex)) chosen->setChecked(true);
  // A track loaded before the choice plays on the chosen device; a player that plays keeps its
  // device until its next track.
  for (TDSMixer* mixer : {mixer_00.get(), mixer_01.get(), mixer_02.get()}) {
    selectOutputDevice(*mixer);
  }
}

void Tform_mixer::selectOutputDevice(TDSMixer& mixer) {
  mixer.SelectDevice(OutputDeviceIndex);
  mixer.MoveToSelectedDevice();
}

}  // namespace turnova
