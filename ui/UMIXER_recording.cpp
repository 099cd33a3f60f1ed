// Recording the set: what the decks' devices play (the preview is the DJ's own and stays out)
// goes through the master tap to a file, started from the master panel's menu or the command
// line; the clock panel shows the recorded time in red meanwhile, or the broadcast's state.

#include <QPalette>
#include <cstdio>

#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {
namespace {

// The clock's "hh:mm:ss".
QString longTimeText(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hours, time.minutes, time.seconds);
  return QString::fromLatin1(text);
}

void setClockColour(Panel& clock, const QColor& colour) {
  QPalette palette = clock.palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, colour);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, colour);
  clock.setPalette(palette);
}

}  // namespace

void Tform_mixer::attachMasterTap() {
  masterTap_ = std::make_unique<MasterTap>([this] { return services_.scheduler.tickCount(); });
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) deck->mixer->SetTap(masterTap_.get());
}

void Tform_mixer::detachMasterTap() {
  StopRecording();
  StopBroadcast();
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) deck->mixer->SetTap(nullptr);
}

void Tform_mixer::buildRecordingMenu() {
  PopupMenu1->Add(QStringLiteral("-"), QStringLiteral("RecordingSeparator"));
  PopupMenu1->Add(QStringLiteral("Gravar mixagem..."), QStringLiteral("GravarMixagem"))->OnClick =
      handler(&Tform_mixer::GravarMixagemClick);
  stopRecordingItem_ =
      PopupMenu1->Add(QStringLiteral("Parar gravação"), QStringLiteral("PararGravacao"));
  stopRecordingItem_->OnClick = handler(&Tform_mixer::PararGravacaoClick);
  stopRecordingItem_->setEnabled(false);
}

void Tform_mixer::GravarMixagemClick(QObject*) {
  const std::optional<std::string> path = services_.platform.saveFileDialog(
      {"Gravar mixagem", "WAV (*.wav);;FLAC (*.flac);;Ogg Vorbis (*.ogg);;MP3 (*.mp3)",
       services_.platform.musicDirectory(), "wav"});
  if (path) StartRecording(*path);
}

void Tform_mixer::PararGravacaoClick(QObject*) { StopRecording(); }

bool Tform_mixer::StartRecording(const std::string& path) {
  StopRecording();
  std::string error;
  std::unique_ptr<SoundFileSink> file = CreateSoundFile(path, deckA_->mixer->Frequency(), error);
  if (file == nullptr) {
    services_.platform.showError(error);
    return false;
  }
  recorder_ = std::make_unique<Recorder>(*masterTap_, std::move(file), deckA_->mixer->Frequency());
  recorder_->Start();
  if (stopRecordingItem_ != nullptr) stopRecordingItem_->setEnabled(true);
  showClock();
  return true;
}

void Tform_mixer::StopRecording() {
  if (recorder_ == nullptr) return;
  const std::optional<std::string> failure = std::exchange(recorder_, nullptr)->Stop();
  if (stopRecordingItem_ != nullptr) stopRecordingItem_->setEnabled(false);
  showClock();
  if (failure) services_.platform.showError(*failure);
}

void Tform_mixer::showClock() {
  // A recording the file stopped taking (a full disk) ends here, with its one message.
  if (recorder_ != nullptr && recorder_->Failed()) StopRecording();
  const std::optional<BroadcastMark> broadcast = broadcastMark();
  Panel10->setToolTip(broadcast ? broadcast->tip : QString());
  // A stream that is down is what the DJ must see first; then the recording, in red; then the
  // broadcast's time on air, in blue.
  if (broadcast && broadcast->down) {
    setClockColour(*Panel10, QColor(255, 140, 0));
    Panel10->SetCaption(QStringLiteral("--:--:--"));
    return;
  }
  if (recorder_ == nullptr && !broadcast) {
    setClockColour(*Panel10, palette().color(QPalette::Active, QPalette::WindowText));
    Panel10->SetCaption(longTimeText(services_.platform.timeOfDay()));
    return;
  }
  const auto seconds = static_cast<int>(recorder_ != nullptr ? recorder_->RecordedSeconds()
                                                             : broadcaster_->SentSeconds());
  setClockColour(*Panel10, recorder_ != nullptr ? QColor(Qt::red) : QColor(30, 144, 255));
  Panel10->SetCaption(longTimeText({seconds / 3600, seconds / 60 % 60, seconds % 60}));
}

}  // namespace turnova
