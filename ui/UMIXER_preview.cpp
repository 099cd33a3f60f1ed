// The preview player under the catalog: a catalog song played on its own mixer at full volume,
// with Play, Pause, Stop and Fade out, its three time displays and its level meter in the
// catalog's gauge. A clip row plays as a video clip instead (UMIXER_clips.cpp).

#include <QString>

#include "common/time_text.h"
#include "ui/UMIXER.h"
#include "ui/sound_scan.h"

namespace turnova {

namespace {

// The Fade out button: down to -50 dB over 5 s.
constexpr std::int32_t kPreviewFadeMs = 5000;
constexpr std::int32_t kPreviewFadeVolume = -5000;

// Changes a time display only when its text differs, so a tick allocates nothing in between.
void showTime(Panel& display, std::int64_t ms) {
  const std::string text = time_text(ms);
  if (display.Caption() != QLatin1String(text.c_str())) {
    display.SetCaption(QString::fromLatin1(text.c_str()));
  }
}

}  // namespace

void Tform_mixer::connectPreviewHandlers() {
  BitBtn21->OnClick = handler(&Tform_mixer::BitBtn21Click);
  BitBtn22->OnClick = handler(&Tform_mixer::BitBtn22Click);
  BitBtn23->OnClick = handler(&Tform_mixer::BitBtn23Click);
  BitBtn24->OnClick = handler(&Tform_mixer::BitBtn24Click);
  MenuItem6->OnClick = handler(&Tform_mixer::MenuItem6Click);
  MenuItem7->OnClick = handler(&Tform_mixer::MenuItem7Click);
  MenuItem8->OnClick = handler(&Tform_mixer::MenuItem8Click);
  Fadeout1->OnClick = handler(&Tform_mixer::Fadeout1Click);
  PopupMenu7->OnPopup = handler(&Tform_mixer::PopupMenu7Popup);
  StringGrid1->OnDblClick = handler(&Tform_mixer::StringGrid1DblClick);
  mixer_00->OnStop = engineEvent(&Tform_mixer::mixer_00Stop);
  mixer_00->OnEndFade = engineEvent(&Tform_mixer::mixer_00EndFade);
  // A failure that would come back with every refill or tick stops the preview and is shown
  // once.
  mixer_00->SetOnError([this](const std::exception& error) { previewFailed(error.what()); });
  Timer4.OnTimer = [this] {
    try {
      Timer4Timer(nullptr);
    } catch (const std::exception& error) {
      previewFailed(error.what());
    }
  };
  Timer5.OnTimer = [this] { Timer5Timer(nullptr); };
}

void Tform_mixer::BitBtn21Click(QObject*) {
  if (CatalogEntries[1].Address.empty()) return;
  const int row = StringGrid1->Row();
  previewSong(row >= 1 && row <= kCatalogCapacity ? CatalogEntries[row].Address : std::string());
}

void Tform_mixer::previewSong(const std::string& path) {
  if (PreviewChannel != nullptr && PreviewChannel->Playing()) PreviewChannel->Stop();
  selectOutputDevice(*mixer_00);
  if (path.empty()) return;
  if (is_clip_address(path)) {
    playClip(path);
  } else {
    // The channel heard before goes once no event of it runs; while the new one cannot be
    // created or played, the preview holds none.
    replaceChannel(PreviewChannel, nullptr);
    PreviewChannel = new TDSMixerChannel(*mixer_00, path);
    try {
      PreviewChannel->Play();
    } catch (...) {
      replaceChannel(PreviewChannel, nullptr);
      throw;
    }
    CoolGauge1->SetMaxValue(100);
    Timer4.SetEnabled(true);
    BitBtn22->setEnabled(true);
    BitBtn24->setEnabled(true);
  }
  BitBtn21->setEnabled(false);
  BitBtn23->setEnabled(true);
}

void Tform_mixer::BitBtn22Click(QObject*) {
  if (PreviewChannel == nullptr) return;
  if (Timer4.Enabled()) {
    PreviewChannel->Pause();
    Timer4.SetEnabled(false);
    // Pause stays enabled: it is the way to resume.
    setPreviewButtons(false, true, false, false);
  } else {
    Timer4.SetEnabled(true);
    PreviewChannel->Play();
    setPreviewButtons(false, true, true, true);
  }
}

void Tform_mixer::BitBtn23Click(QObject*) {
  if (PreviewChannel != nullptr && PreviewChannel->Playing()) {
    Timer4.SetEnabled(false);
    PreviewChannel->Stop();
  } else {
    endClip();
  }
  BitBtn13->setEnabled(true);
  setPreviewButtons(true, false, false, false);
}

void Tform_mixer::BitBtn24Click(QObject*) {
  if (PreviewChannel != nullptr) PreviewChannel->Fade(kPreviewFadeMs, kPreviewFadeVolume);
  setPreviewButtons(false, false, true, false);
}

// The menu items run the buttons' own click handlers, enabled or not.
void Tform_mixer::MenuItem6Click(QObject* Sender) { fire(BitBtn21->OnClick, Sender); }
void Tform_mixer::MenuItem7Click(QObject* Sender) { fire(BitBtn22->OnClick, Sender); }
void Tform_mixer::MenuItem8Click(QObject* Sender) { fire(BitBtn23->OnClick, Sender); }
void Tform_mixer::Fadeout1Click(QObject* Sender) { fire(BitBtn24->OnClick, Sender); }

void Tform_mixer::PopupMenu7Popup(QObject*) {
  refreshMenu(*PopupMenu7, BitBtn21, BitBtn22, BitBtn23, BitBtn24);
}

void Tform_mixer::mixer_00EndFade(TDSMixerChannel* Sender) {
  if (Sender != nullptr) Sender->Stop();
}

void Tform_mixer::mixer_00Stop(TDSMixerChannel*) {
  Timer4.SetEnabled(false);
  PopupMenu7->Item(0)->setEnabled(true);
  for (int position : {1, 2, 4}) PopupMenu7->Item(position)->setEnabled(false);
  setPreviewButtons(true, false, false, false);
  CoolGauge1->SetProgress(0);
  for (Panel* display : {Panel18, Panel19, Panel20}) display->SetCaption(QStringLiteral("00:00"));
}

void Tform_mixer::Timer4Timer(QObject*) {
  if (PreviewChannel == nullptr || !PreviewChannel->Playing()) return;
  TDSMixerChannel& channel = *PreviewChannel;
  CoolGauge1->SetProgress(
      scan_sound(channel, channel.PlayCursor(), Timer4.Interval(), previewColumns_));
  const std::int64_t duration = channel.Duration();
  showTime(*Panel18, duration);
  const std::int32_t position = channel.Position();
  showTime(*Panel19, position);
  showTime(*Panel20, duration - position);
}

void Tform_mixer::setPreviewButtons(bool play, bool pause, bool stop, bool fade) {
  BitBtn21->setEnabled(play);
  BitBtn22->setEnabled(pause);
  BitBtn23->setEnabled(stop);
  BitBtn24->setEnabled(fade);
}

void Tform_mixer::previewFailed(const std::string& message) {
  // The preview stops before the message is shown, so nothing repeats the failure while the
  // message waits for the user.
  if (PreviewChannel != nullptr && PreviewChannel->Playing()) {
    Timer4.SetEnabled(false);
    try {
      PreviewChannel->Stop();
    } catch (const std::exception&) {
      // Rewinding a file that fails to read fails the same way; the channel has stopped.
    }
    mixer_00Stop(PreviewChannel);
  }
  services_.platform.showError(message);
}

}  // namespace turnova
