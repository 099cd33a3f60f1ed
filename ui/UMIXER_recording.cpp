// Recording the set: what the decks' devices play (the preview is the DJ's own and stays out)
// goes through the master tap to a file, started from the master panel's menu or the command
// line. The clock panel keeps the time of day, with a red mark and the recording's length in its
// hint meanwhile; a broadcast shows its time on air there, or the stream down.

#include <QPalette>
#include <QStringList>
#include <cstdio>

#include "common/funcoes.h"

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

QString lengthText(double seconds) {
  const auto whole = static_cast<int>(seconds);
  return longTimeText({whole / 3600, whole / 60 % 60, whole % 60});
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
  // The clock's red mark, in its top left corner, while a recording runs.
  recordingMark_ = new QFrame(Panel10);
  recordingMark_->setObjectName(QStringLiteral("RecordingMark"));
  recordingMark_->setGeometry(2, 2, 5, 5);
  recordingMark_->setAutoFillBackground(true);
  QPalette red = recordingMark_->palette();
  red.setColor(QPalette::Window, Qt::red);
  recordingMark_->setPalette(red);
  recordingMark_->hide();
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
  if (!path) return;
  // The dialog does not ask: an earlier set is replaced only when the DJ says so.
  if (services_.platform.fileExists(*path) &&
      !confirma(services_.platform, "Arquivo de Gravação já Existe - Substitui-lo ??")) {
    return;
  }
  StartRecording(*path);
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
  recordingPath_ = path;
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
  // A recording the file stopped taking (a full disk) ends here, with its one message; so does
  // a broadcast whose thread failed.
  if (recorder_ != nullptr && recorder_->Failed()) StopRecording();
  if (broadcaster_ != nullptr && broadcaster_->Failed()) StopBroadcast();
  const std::optional<BroadcastMark> broadcast = broadcastMark();
  QStringList tip{QString::fromUtf8("Hora atual do Sistema")};
  if (broadcast) tip << broadcast->tip;
  if (recorder_ != nullptr) {
    tip << QString::fromUtf8("Gravando %1 em %2")
               .arg(lengthText(recorder_->RecordedSeconds()),
                    QString::fromStdString(recordingPath_));
  }
  Panel10->setToolTip(tip.join(QLatin1Char('\n')));
  recordingMark_->setVisible(recorder_ != nullptr);
  // A stream that is down is what the DJ must see first; then its time on air, in blue.
  if (broadcast && broadcast->down) {
    setClockColour(*Panel10, QColor(255, 140, 0));
    Panel10->SetCaption(QStringLiteral("--:--:--"));
  } else if (broadcast) {
    setClockColour(*Panel10, QColor(30, 144, 255));
    Panel10->SetCaption(lengthText(broadcaster_->SentSeconds()));
  } else {
    setClockColour(*Panel10, palette().color(QPalette::Active, QPalette::WindowText));
    Panel10->SetCaption(longTimeText(services_.platform.timeOfDay()));
  }
}

}  // namespace turnova
