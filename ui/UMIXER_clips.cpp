// Video clips: in clip mode a catalog row plays as a clip in the catalog's place, through the
// console's clip player, until Stop or its end.

#include "ui/UMIXER.h"
#include "ui/media_control.h"

namespace turnova {

namespace {

// How close to its length (in the player's units) a clip counts as played to its end.
constexpr std::int64_t kClipEndMargin = 10;

}  // namespace

void Tform_mixer::StringGrid1DblClick(QObject* Sender) {
  // Clip mode is marked by the clip player's enabled state.
  if (!MediaPlayer1->isEnabled()) {
    MenuItem6Click(Sender);
    return;
  }
  const QString counter = StringGrid1->Cells(0, StringGrid1->Row()).remove(QLatin1Char(' '));
  if (counter.isEmpty()) return;
  bool isNumber = false;
  const int number = counter.toInt(&isNumber);
  if (!isNumber || number < 1 || number > kCatalogCapacity) return;
  const std::string path = CatalogEntries[number].Address;
  if (!is_clip_address(path)) {
    BitBtn21Click(Sender);
    return;
  }
  playClip(path);
}

void Tform_mixer::playClip(const std::string& path) {
  // One Stop button serves both players: an audio preview still playing ends here.
  if (PreviewChannel != nullptr && PreviewChannel->Playing()) PreviewChannel->Stop();
  MediaControl& clip = services_.media;
  StringGrid1->setEnabled(false);
  clip.SetFileName(path);
  clip.SetDisplay(static_cast<std::uintptr_t>(Panel21->winId()));
  // Its sound plays where the decks' and the preview's do: on the output device chosen in the
  // master panel's menu, which lists the devices of mixer_01. Without a list (no output device)
  // it is the system's default.
  const TDSDevices* devices = mixer_01->Devices();
  clip.SetAudioDevice(devices != nullptr && OutputDeviceIndex < devices->size()
                          ? (*devices)[OutputDeviceIndex].SystemName
                          : std::string());
  // The video shows where the grid was.
  StringGrid1->hide();
  try {
    clip.Open();
    clip.SetEndPos(clip.Length());
    BitBtn13->setEnabled(false);
    clip.Play();
  } catch (...) {
    // A clip that cannot be opened or played leaves the window as Stop does: the grid back,
    // the player closed, Play and Capturar enabled. Its error is then shown once.
    BitBtn23Click(this);
    throw;
  }
  setPreviewButtons(false, false, true, false);
  Timer5.SetEnabled(true);
}

void Tform_mixer::endClip() {
  MediaControl& clip = services_.media;
  clip.Stop();
  clip.Close();
  clip.SetDisplay(0);
  StringGrid1->show();
  StringGrid1->setEnabled(true);
  Timer5.SetEnabled(false);
}

void Tform_mixer::Timer5Timer(QObject* Sender) {
  std::int64_t position = 0;
  std::int64_t length = 0;
  try {
    position = services_.media.Position();
    length = services_.media.Length();
  } catch (const std::exception&) {
    // No clip is open (as at start-up): the watcher rests until the next clip starts it.
    Timer5.SetEnabled(false);
    return;
  }
  if (position >= length - kClipEndMargin) BitBtn23Click(Sender);
}

}  // namespace turnova
