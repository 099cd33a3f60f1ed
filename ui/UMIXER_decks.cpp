// Decks A and B: loading the deck list's current item, the transport buttons, the channel
// controls and the deck side of the mixer's stop and end-of-fade events. Both decks run the
// same code on their own record; the handlers named after the controls only choose the deck.

#include <algorithm>
#include <functional>
#include <utility>

#include "common/funcoes.h"
#include "common/time_text.h"
#include "library/name_text.h"
#include "platform/platform_services.h"
#include "platform/scheduler.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

namespace {

// The fixed fade of the Fade out button: down to -50 dB over 5 s.
constexpr std::int32_t kFadeOutMs = 5000;
constexpr std::int32_t kFadeOutVolume = -5000;

void setVolume(DeckRecord& deck) {
  // The slider's top end is full volume, its bottom end silence.
  if (deck.channel != nullptr) deck.channel->SetVolume(-10000 - deck.volume->Position());
  deck.volume->SetSelStart(deck.volume->Position());
}

void setPan(DeckRecord& deck) {
  if (deck.channel != nullptr) deck.channel->SetPan(deck.pan->Position());
}

void setFrequency(DeckRecord& deck) {
  // The user's own move takes the place of a frequency Sync chose for the next Play.
  deck.frequencyAtPlay.reset();
  if (deck.channel != nullptr) {
    deck.channel->SetFrequency(static_cast<std::uint32_t>(deck.frequency->Position()));
  }
}

void setKeyLock(const DeckRecord& deck) {
  if (deck.channel == nullptr) return;
  deck.channel->SetKeyLockEngine(deck.keyLockQuality->isChecked() ? KeyLockEngine::kFiner
                                                                  : KeyLockEngine::kFaster);
  deck.channel->SetKeyLock(deck.keyLock->isChecked());
}

void setLoop(DeckRecord& deck) {
  if (deck.channel != nullptr) {
    deck.channel->SetLoop(deck.loop->Checked());
  } else {
    deck.loop->SetChecked(false);
  }
}

void restoreDefaultFrequency(DeckRecord& deck) {
  // A channel that has not played yet has no output and ignores the frequency.
  if (deck.channel != nullptr) {
    deck.channel->SetFrequency(static_cast<std::uint32_t>(deck.defaultFrequency));
  }
  deck.frequency->SetPosition(deck.defaultFrequency);
}

void switchTimeMode(DeckRecord& deck) {
  deck.timeMode = deck.timeMode >= 2 ? 1 : deck.timeMode + 1;
}

void endLoad(DeckRecord& deck, std::uint64_t load) {
  deck.newestLoadEnded = std::max(deck.newestLoadEnded, load);
}

void stopAtFadeEnd(TDSMixerChannel* channel) {
  if (channel != nullptr) channel->Stop();
}

// Keeps a count raised while an engine event runs; the last event to end runs `allEnded`.
template <class AllEnded>
class EventScope {
 public:
  EventScope(int& count, AllEnded allEnded) : count_(count), allEnded_(std::move(allEnded)) {
    ++count_;
  }
  ~EventScope() {
    if (--count_ == 0) allEnded_();
  }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;

 private:
  int& count_;
  AllEnded allEnded_;
};

}  // namespace

void Tform_mixer::connectDeckHandlers() {
  deckA_.reset(new DeckRecord{1,
                              mixer_01,
                              ListBox1,
                              ListBox3,
                              ChannelA,
                              Timer1,
                              BitBtn2,
                              BitBtn3,
                              BitBtn4,
                              BitBtn5,
                              checkLoop,
                              trackVolume,
                              trackPan,
                              trackFrequencia,
                              ManterTomA,
                              QualidadeAltaA,
                              PreEscutaA,
                              TrackBar1,
                              Label1,
                              Label3,
                              Label11,
                              Label2,
                              pbPosition,
                              Pbarvu,
                              paintboxLeft,
                              paintboxRight,
                              ProgressBar5,
                              SpeedButton1,
                              BitBtn17,
                              BitBtn18,
                              Panel12,
                              Gauge1,
                              FadedOutA,
                              TimeModeA,
                              DefaultFrequencyA,
                              GraphA,
                              MissingFileMessage{"Arquivo ->", true, " - Não Localizado !!"},
                              EqA,
                              EqualizadorA,
                              EqWindowA,
                              "Equalizador do Deck A",
                              false});
  deckB_.reset(
      new DeckRecord{2,
                     mixer_02,
                     ListBox2,
                     ListBox4,
                     ChannelB,
                     Timer2,
                     BitBtn6,
                     BitBtn7,
                     BitBtn8,
                     BitBtn9,
                     CheckBox1,
                     TrackBar3,
                     TrackBar2,
                     TrackBar4,
                     ManterTomB,
                     QualidadeAltaB,
                     PreEscutaB,
                     TrackBar5,
                     Label23,
                     Label24,
                     Label26,
                     Label28,
                     ProgressBar2,
                     ProgressBar1,
                     PaintBox1,
                     PaintBox2,
                     ProgressBar6,
                     SpeedButton2,
                     BitBtn19,
                     BitBtn20,
                     Panel14,
                     Gauge2,
                     FadedOutB,
                     TimeModeB,
                     DefaultFrequencyB,
                     GraphB,
                     MissingFileMessage{"Arquivo Selecionado não localizado !!!", false, ""},
                     EqB,
                     EqualizadorB,
                     EqWindowB,
                     "Equalizador do Deck B",
                     false});

  ListBox1->OnClick = handler(&Tform_mixer::ListBox1Click);
  ListBox2->OnClick = handler(&Tform_mixer::ListBox2Click);
  ListBox1->OnDblClick = handler(&Tform_mixer::ListBox1DblClick);
  ListBox2->OnDblClick = handler(&Tform_mixer::ListBox2DblClick);
  BitBtn2->OnClick = handler(&Tform_mixer::BitBtn2Click);
  BitBtn6->OnClick = handler(&Tform_mixer::BitBtn6Click);
  BitBtn3->OnClick = handler(&Tform_mixer::BitBtn3Click);
  BitBtn7->OnClick = handler(&Tform_mixer::BitBtn7Click);
  BitBtn4->OnClick = handler(&Tform_mixer::BitBtn4Click);
  BitBtn8->OnClick = handler(&Tform_mixer::BitBtn8Click);
  BitBtn5->OnClick = handler(&Tform_mixer::BitBtn5Click);
  BitBtn9->OnClick = handler(&Tform_mixer::BitBtn9Click);
  trackVolume->OnChange = handler(&Tform_mixer::trackVolumeChange);
  TrackBar3->OnChange = handler(&Tform_mixer::TrackBar3Change);
  trackPan->OnChange = handler(&Tform_mixer::trackPanChange);
  TrackBar2->OnChange = handler(&Tform_mixer::TrackBar2Change);
  trackFrequencia->OnChange = handler(&Tform_mixer::trackFrequenciaChange);
  TrackBar4->OnChange = handler(&Tform_mixer::TrackBar4Change);
  TrackBar1->OnChange = handler(&Tform_mixer::TrackBar1Change);
  TrackBar5->OnChange = handler(&Tform_mixer::TrackBar5Change);
  checkLoop->OnClick = handler(&Tform_mixer::checkLoopClick);
  CheckBox1->OnClick = handler(&Tform_mixer::CheckBox1Click);
  FrequenciaPadro2->OnClick = handler(&Tform_mixer::FrequenciaPadro2Click);
  FrequenciaPadro1->OnClick = handler(&Tform_mixer::FrequenciaPadro1Click);
  ManterTomA->OnClick = handler(&Tform_mixer::ManterTomAClick);
  ManterTomB->OnClick = handler(&Tform_mixer::ManterTomBClick);
  QualidadeAltaA->OnClick = handler(&Tform_mixer::QualidadeAltaAClick);
  QualidadeAltaB->OnClick = handler(&Tform_mixer::QualidadeAltaBClick);
  PreEscutaA->OnClick = handler(&Tform_mixer::PreEscutaAClick);
  PreEscutaB->OnClick = handler(&Tform_mixer::PreEscutaBClick);
  Label1->OnClick = handler(&Tform_mixer::Label1Click);
  Label23->OnClick = handler(&Tform_mixer::Label23Click);
  connectEqHandlers();
  connectSyncHandlers();

  mixer_01->OnStop = engineEvent(&Tform_mixer::mixer_01Stop);
  mixer_02->OnStop = engineEvent(&Tform_mixer::mixer_02Stop);
  mixer_01->OnEndFade = engineEvent(&Tform_mixer::mixer_01EndFade);
  mixer_02->OnEndFade = engineEvent(&Tform_mixer::mixer_02EndFade);
  using Paint = void (Tform_mixer::*)(QObject*, QPainter&);
  const struct {
    DeckRecord* deck;
    void (Tform_mixer::*tick)(QObject*);
    Paint paintLeft;
    Paint paintRight;
  } monitors[] = {
      {deckA_.get(), &Tform_mixer::Timer1Timer, &Tform_mixer::paintboxLeftPaint,
       &Tform_mixer::paintboxRightPaint},
      {deckB_.get(), &Tform_mixer::Timer2Timer, &Tform_mixer::PaintBox1Paint,
       &Tform_mixer::PaintBox2Paint},
  };
  for (const auto& monitor : monitors) {
    DeckRecord* deck = monitor.deck;
    // A failure that would come back with every refill or tick stops the deck and is shown
    // once.
    deck->mixer->SetOnError(
        [this, deck](const std::exception& error) { deckFailed(*deck, error.what()); });
    deck->timer.OnTimer = [this, deck, tick = monitor.tick] {
      try {
        (this->*tick)(nullptr);
      } catch (const std::exception& error) {
        deckFailed(*deck, error.what());
      }
    };
    deck->graphLeft->OnPaint = [this, paint = monitor.paintLeft](QObject* sender,
                                                                 QPainter& canvas) {
      (this->*paint)(sender, canvas);
    };
    deck->graphRight->OnPaint = [this, paint = monitor.paintRight](QObject* sender,
                                                                   QPainter& canvas) {
      (this->*paint)(sender, canvas);
    };
  }
}

TDSMixer::TNotifyEvent Tform_mixer::engineEvent(void (Tform_mixer::*method)(TDSMixerChannel*)) {
  return [this, method](TDSMixerChannel* sender) {
    const EventScope scope(engineEvents_, [this] { scheduleAfterEngineEvents(); });
    (this->*method)(sender);
  };
}

DeckRecord& Tform_mixer::deckNumbered(std::int32_t n) { return n == 1 ? *deckA_ : *deckB_; }
const DeckRecord& Tform_mixer::deck(std::int32_t n) const { return n == 1 ? *deckA_ : *deckB_; }

void Tform_mixer::ListBox1Click(QObject*) { loadDeck(*deckA_); }
void Tform_mixer::ListBox2Click(QObject*) { loadDeck(*deckB_); }
void Tform_mixer::BitBtn2Click(QObject*) { playDeck(*deckA_); }
void Tform_mixer::BitBtn6Click(QObject*) { playDeck(*deckB_); }
void Tform_mixer::BitBtn3Click(QObject*) { pauseDeck(*deckA_); }
void Tform_mixer::BitBtn7Click(QObject*) { pauseDeck(*deckB_); }
void Tform_mixer::BitBtn4Click(QObject*) { stopDeck(*deckA_); }
void Tform_mixer::BitBtn8Click(QObject*) { stopDeck(*deckB_); }
void Tform_mixer::BitBtn5Click(QObject*) { fadeOutDeck(*deckA_); }
void Tform_mixer::BitBtn9Click(QObject*) { fadeOutDeck(*deckB_); }
void Tform_mixer::TrackBar1Change(QObject*) { seekDeck(*deckA_); }
void Tform_mixer::TrackBar5Change(QObject*) { seekDeck(*deckB_); }
void Tform_mixer::mixer_01Stop(TDSMixerChannel*) { deckStopped(*deckA_); }
void Tform_mixer::mixer_02Stop(TDSMixerChannel*) { deckStopped(*deckB_); }

void Tform_mixer::loadDeck(DeckRecord& deck) {
  if (deck.list->Count() == 0) return;
  // A deck never replaces a track that plays or is paused.
  if (deck.channel != nullptr && deck.channel->Playing()) return;
  const int index = deck.list->ItemIndex();
  deck.paths->SetItemIndex(index);
  const std::string path = deck.paths->Path(index);
  if (!services_.platform.fileExists(path)) {
    deck.play->setEnabled(false);
    const MissingFileMessage& text = deck.missingFile;
    const std::string message = std::string(text.before) +
                                (text.showsPath ? name_text(path).toStdString() : "") + text.after;
    tellUser([this, message] { mensagem_erro(services_.platform, message); });
    return;
  }
  selectOutputDevice(*deck.mixer);
  const std::uint64_t load = ++deck.loadsBegun;
  TDSMixerChannel* opened = nullptr;
  try {
    opened = new TDSMixerChannel(*deck.mixer, path);
  } catch (...) {
    endLoad(deck, load);
    // The deck keeps its previous track, which a Play asked for meanwhile does not start.
    if (!deck.opening()) deck.playWhenLoaded = false;
    throw;
  }
  endLoad(deck, load);
  // A newer load of the deck, run by a timer while the file opened, has the last word.
  if (load != deck.loadsBegun) {
    opened->Destroy();
    return;
  }
  replaceChannel(deck.channel, opened);
  lookUpAnalysis(deck);
  analyseFirstIfUnknown(deck);
  showDeckTempo(deck, true);
  setKeyLock(deck);
  applyEq(deck);
  applyLevel(deck);
  applyCue(deck);
  limpa_grafico(deck.number);
  limpa_mixer(deck.number);
  const TDSMixerChannel& channel = *deck.channel;
  deck.position->SetMax(static_cast<int>(channel.Duration()));
  for (TrackBar* slider : {deck.volume, deck.frequency, deck.pan, deck.position}) {
    slider->setEnabled(true);
  }
  deck.total->setText(QString::fromStdString(time_text(channel.Duration())));
  deck.play->setEnabled(true);
  deck.list->SetTopIndex(index);
  const QString name = name_text(channel.FileName()).trimmed();
  deck.list->setToolTip(name);
  deck.trackName->setText(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1));
  if (std::exchange(deck.playWhenLoaded, false)) playDeck(deck);
}

void Tform_mixer::playDeck(DeckRecord& deck) {
  // Auto Mix may hand over to a deck while it opens its next track: that track starts once it
  // is loaded, rather than the one before it now.
  if (deck.opening()) {
    deck.playWhenLoaded = true;
    return;
  }
  if (deck.channel == nullptr || !services_.platform.fileExists(deck.channel->FileName())) return;
  aplica_crossfade();
  deck.fadedOut = false;
  const bool heard = deck.channel->Playing() && !deck.channel->Paused();
  // Moving a paused channel would stop it: only a stopped one starts elsewhere.
  if (const auto start = std::exchange(deck.startAtMs, std::nullopt);
      start && !deck.channel->Playing()) {
    deck.channel->SetPosition(*start);
  }
  const std::optional<std::uint64_t> placed = std::exchange(deck.startDelayFrames, std::nullopt);
  const std::uint64_t delay = heard ? 0 : placed ? *placed : beatStartDelay(deck);
  if (!startChannel(deck, delay)) return;
  announceTrack(deck);
  deck.defaultFrequency = static_cast<std::int32_t>(deck.channel->Frequency());
  deck.frequency->SetPosition(deck.defaultFrequency);
  // A frequency chosen before the channel could take it (Sync on a deck not yet played).
  if (const auto frequency = std::exchange(deck.frequencyAtPlay, std::nullopt)) {
    setDeckFrequency(deck, *frequency);
  }
  setDeckButtons(deck, false, true, true, true);
}

bool Tform_mixer::startChannel(DeckRecord& deck, std::uint64_t delayFrames) {
  // The deck timer goes on first: a channel standing within the engine's stop lead of its end
  // stops again inside Play, and its track then ends through the stop handler as if it had
  // played there. What the handler did then (the next entry loaded, perhaps playing) stands.
  TDSMixerChannel* channel = deck.channel;
  const bool timerWasOn = deck.timer.Enabled();
  deck.timer.SetEnabled(true);
  try {
    channel->PlayAfter(delayFrames);
  } catch (...) {
    if (deck.channel == channel && (!channel->Playing() || channel->Paused())) {
      deck.timer.SetEnabled(timerWasOn);
    }
    throw;
  }
  return deck.channel == channel && channel->Playing();
}

void Tform_mixer::pauseDeck(DeckRecord& deck) {
  if (!deck.timer.Enabled()) {
    playDeck(deck);
    return;
  }
  if (deck.channel != nullptr) deck.channel->Pause();
  deck.timer.SetEnabled(false);
  // Pause stays enabled: it is the way to resume.
  setDeckButtons(deck, false, true, false, false);
}

void Tform_mixer::stopDeck(DeckRecord& deck) {
  deck.timer.SetEnabled(false);
  limpa_grafico(deck.number);
  // With the deck timer off, the stop handler this raises only resets the monitor.
  if (deck.channel != nullptr) deck.channel->Stop();
  setDeckButtons(deck, true, false, false, false);
  limpa_mixer(deck.number);
}

void Tform_mixer::fadeOutDeck(DeckRecord& deck) {
  if (deck.channel != nullptr) fadeDown(*deck.channel, kFadeOutMs, kFadeOutVolume);
  // Stop stays as it was; the deck timer keeps running until the fade's end stops the channel.
  deck.play->setEnabled(true);
  deck.pause->setEnabled(false);
  deck.fade->setEnabled(false);
  deck.fadedOut = true;
}

void Tform_mixer::trackVolumeChange(QObject*) { setVolume(*deckA_); }
void Tform_mixer::TrackBar3Change(QObject*) { setVolume(*deckB_); }
void Tform_mixer::trackPanChange(QObject*) { setPan(*deckA_); }
void Tform_mixer::TrackBar2Change(QObject*) { setPan(*deckB_); }
void Tform_mixer::trackFrequenciaChange(QObject*) {
  setFrequency(*deckA_);
  showDeckTempo(*deckA_, false);
}
void Tform_mixer::TrackBar4Change(QObject*) {
  setFrequency(*deckB_);
  showDeckTempo(*deckB_, false);
}
void Tform_mixer::checkLoopClick(QObject*) { setLoop(*deckA_); }
void Tform_mixer::CheckBox1Click(QObject*) { setLoop(*deckB_); }
void Tform_mixer::FrequenciaPadro2Click(QObject*) {
  restoreDefaultFrequency(*deckA_);
  showDeckTempo(*deckA_, false);
}
void Tform_mixer::FrequenciaPadro1Click(QObject*) {
  restoreDefaultFrequency(*deckB_);
  showDeckTempo(*deckB_, false);
}
void Tform_mixer::ManterTomAClick(QObject*) { setKeyLock(*deckA_); }
void Tform_mixer::ManterTomBClick(QObject*) { setKeyLock(*deckB_); }
void Tform_mixer::QualidadeAltaAClick(QObject*) { setKeyLock(*deckA_); }
void Tform_mixer::QualidadeAltaBClick(QObject*) { setKeyLock(*deckB_); }
void Tform_mixer::Label1Click(QObject*) { switchTimeMode(*deckA_); }
void Tform_mixer::Label23Click(QObject*) { switchTimeMode(*deckB_); }
void Tform_mixer::ListBox1DblClick(QObject*) { playOnDoubleClick(*deckA_); }
void Tform_mixer::ListBox2DblClick(QObject*) { playOnDoubleClick(*deckB_); }
void Tform_mixer::mixer_01EndFade(TDSMixerChannel* Sender) { stopAtFadeEnd(Sender); }
void Tform_mixer::mixer_02EndFade(TDSMixerChannel* Sender) { stopAtFadeEnd(Sender); }

void Tform_mixer::seekDeck(DeckRecord& deck) {
  if (deck.channel == nullptr || !deck.channel->Playing()) return;
  Timer3.SetEnabled(false);
  deck.timer.SetEnabled(false);
  try {
    // Writing the position stops the channel first; that stop belongs to the seek, however the
    // slider was moved and wherever the input focus is.
    deck.seeking = true;
    deck.channel->SetPosition(deck.position->Position());
    deck.seeking = false;
    Timer3.SetEnabled(true);
    // A seek into the last mix time hands over as the deck's tick would there, so a seek to
    // the very end, which ends the track before any tick, still starts the other deck.
    handOverIfDue(deck);
    if (deck.channel != nullptr && startChannel(deck)) {
      setDeckButtons(deck, false, true, true, true);
    }
  } catch (...) {
    deck.seeking = false;
    Timer3.SetEnabled(true);
    // A channel the failure left stopped makes a loaded deck; the error is shown once, by the
    // handler's caller.
    if (deck.channel != nullptr && !deck.channel->Playing()) settleFailedDeck(deck);
    throw;
  }
}

void Tform_mixer::playOnDoubleClick(DeckRecord& deck) {
  if (deck.channel != nullptr && !deck.channel->Playing()) playDeck(deck);
}

void Tform_mixer::deckStopped(DeckRecord& deck) {
  // Only the stop the seek's own position write raises belongs to the seek; any other stop,
  // even with the position slider focused, ends the track.
  if (deck.seeking) return;
  if (deck.timer.Enabled() && continuousPlay(deck)) return;
  resetDeckMonitor(deck);
  if (deck.fadedOut) limpa_mixer(deck.number);
  setDeckButtons(deck, true, false, false, false);
}

void Tform_mixer::resetDeckMonitor(DeckRecord& deck) {
  deck.timer.SetEnabled(false);
  limpa_grafico(deck.number);
  deck.graphLeft->update();
  deck.graphRight->update();
  deck.positionBar->SetPosition(0);
  deck.levelMeter->SetPosition(0);
}

void Tform_mixer::setDeckButtons(DeckRecord& deck, bool play, bool pause, bool stop, bool fade) {
  deck.play->setEnabled(play);
  deck.pause->setEnabled(pause);
  deck.stop->setEnabled(stop);
  deck.fade->setEnabled(fade);
}

void Tform_mixer::limpa_mixer(std::int32_t n) {
  DeckRecord& deck = deckNumbered(n);
  deck.position->SetPosition(0);
  deck.time->setText(QStringLiteral("00:00"));
  deck.total->setText(QStringLiteral("00:00"));
  deck.frequencyLabel->setText(QStringLiteral("00000"));
}

void Tform_mixer::limpa_grafico(std::int32_t n) {
  for (auto& column : deckNumbered(n).graph) column.fill(128);
}

void Tform_mixer::deckFailed(DeckRecord& deck, const std::string& message) {
  // The deck stops before the message is shown, so nothing repeats the failure while the
  // message waits for the user; the other deck plays on.
  if (deck.channel != nullptr && deck.channel->Playing()) settleFailedDeck(deck);
  services_.platform.showError(message);
}

void Tform_mixer::settleFailedDeck(DeckRecord& deck) {
  deck.timer.SetEnabled(false);
  try {
    deck.channel->Stop();
  } catch (const std::exception&) {
    // Rewinding a file that fails to read fails the same way; the channel has stopped.
  }
  resetDeckMonitor(deck);
  limpa_mixer(deck.number);
  setDeckButtons(deck, true, false, false, false);
}

void Tform_mixer::tellUser(std::function<void()> box) {
  if (engineEvents_ == 0) {
    box();
    return;
  }
  heldBoxes_.push_back(std::move(box));
}

void Tform_mixer::replaceChannel(TDSMixerChannel*& player, TDSMixerChannel* channel) {
  if (TDSMixerChannel* old = std::exchange(player, channel)) {
    // The old channel has stopped, but the event that loads its successor may be running on
    // it (a stop handler that loads the next entry); it goes once that event has returned.
    replacedChannels_.push_back(old);
    scheduleAfterEngineEvents();
  }
}

void Tform_mixer::scheduleAfterEngineEvents() {
  // Inside an event nothing is scheduled: the end of the outermost one comes back here.
  if (engineEvents_ > 0 || afterEventsCall_ != 0) return;
  if (replacedChannels_.empty() && heldBoxes_.empty()) return;
  // Not at once: the code that raised the event may still be using its channel.
  afterEventsCall_ = services_.scheduler.callAfter(0, [this] {
    afterEventsCall_ = 0;
    runAfterEngineEvents();
  });
}

void Tform_mixer::runAfterEngineEvents() {
  // An event that began meanwhile (this call running in a box's own event loop) schedules it
  // again when it ends.
  if (engineEvents_ > 0) return;
  releaseReplacedChannels();
  for (const std::function<void()>& box : std::exchange(heldBoxes_, {})) box();
}

void Tform_mixer::releaseReplacedChannels() {
  for (TDSMixerChannel* channel : std::exchange(replacedChannels_, {})) {
    try {
      channel->Destroy();
    } catch (const std::exception&) {
      // A stopped channel raises no event; only rewinding a file gone bad can fail, and the
      // channel is freed all the same.
    }
  }
}

}  // namespace turnova
