// The headphone cue: a second device, chosen in the output device menu's "Fone (pré-escuta)",
// on which the preview plays instead of the room's device, and on which a deck whose list menu
// has "Pré-escuta" ticked is heard as well, at full volume, in step with the room.

#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

namespace {

// The "Nenhum" item's tag: no headphones, the preview plays in the room.
constexpr int kNoCueDevice = -1;
// The user's setting that keeps the headphones' device, by its name, from one run to the next.
constexpr const char* kCueDeviceSetting = "cue/device";

}  // namespace

void Tform_mixer::buildCueMenu() {
  CueMenu = new PopupMenu(PopupMenu1);
  CueMenu->setObjectName(QStringLiteral("FonePreEscutaMenu"));
  // An item of the menu like the others, which opens the group of its own.
  PopupMenu1->Add(QStringLiteral("Fone (pré-escuta)"), QStringLiteral("FonePreEscuta"))
      ->setMenu(CueMenu);
  MenuItem* none = CueMenu->AddRadio(QStringLiteral("Nenhum"), QStringLiteral("CueNenhum"));
  none->Tag = kNoCueDevice;
  none->OnClick = handler(&Tform_mixer::cueDeviceChosen);
  none->setChecked(true);
  addDeviceItems(CueMenu, QStringLiteral("CueDevice"), &Tform_mixer::cueDeviceChosen);
  // A device remembered from the last run that is no longer there leaves the headphones off.
  if (const std::optional<std::string> remembered = services_.platform.setting(kCueDeviceSetting)) {
    ChooseCueDevice(*remembered);
  }
}

void Tform_mixer::cueDeviceChosen(QObject* Sender) {
  const auto* item = dynamic_cast<MenuItem*>(Sender);
  if (item == nullptr) return;
  CueDeviceIndex.reset();
  if (item->Tag != kNoCueDevice) CueDeviceIndex = static_cast<std::uint16_t>(item->Tag);
  if (CueDeviceIndex) {
    services_.platform.setSetting(kCueDeviceSetting, item->text().toStdString());
  } else {
    services_.platform.removeSetting(kCueDeviceSetting);
  }
  // A preview loaded now plays on the new choice; one that plays keeps its device until its next
  // song, as the decks do. The cued decks' copies go with the headphones' device, and stay on
  // it, whatever the preview does.
  if (CueDeviceIndex && !headphones_->MoveOutputTo(*CueDeviceIndex)) {
    // The device does not start: the copies are made again there, whose Play says why.
    for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) {
      if (deck->channel != nullptr) deck->channel->SetCue(nullptr);
    }
    headphones_->SelectDevice(*CueDeviceIndex);
    headphones_->ReleaseIdleOutput();
  }
  selectOutputDevice(*mixer_00);
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) applyCue(*deck);
  if (!CueDeviceIndex) headphones_->ReleaseIdleOutput();
  // Whatever the headphones' output waited for, it now plays afresh or is gone.
  lostOutputs_.erase(headphones_.get());
}

void Tform_mixer::applyCue(DeckRecord& deck) {
  if (deck.channel == nullptr) return;
  // On the room's own device the copy would sum with the deck itself: the deck is heard there
  // already.
  const bool cued = deck.cue->isChecked() && CueDeviceIndex.has_value() &&
                    *CueDeviceIndex != deck.mixer->DeviceIndex();
  deck.channel->SetCue(cued ? headphones_.get() : nullptr);
}

void Tform_mixer::refreshCueItem(const DeckRecord& deck) {
  deck.cue->setEnabled(CueDeviceIndex.has_value());
}

void Tform_mixer::PreEscutaAClick(QObject*) { applyCue(*deckA_); }
void Tform_mixer::PreEscutaBClick(QObject*) { applyCue(*deckB_); }

bool Tform_mixer::ChooseCueDevice(const std::string& name) {
  if (CueMenu == nullptr) return false;
  for (int i = 1; i < CueMenu->Count(); ++i) {
    MenuItem* item = CueMenu->Item(i);
    if (item->text().toStdString() != name) continue;
    item->trigger();
    return true;
  }
  return false;
}

}  // namespace turnova
