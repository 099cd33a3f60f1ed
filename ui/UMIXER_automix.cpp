// Auto Mix and continuous play: shortly before a deck's track ends it starts the other deck and
// fades itself; a deck whose track ended moves its list on and loads (or, with the other list
// empty, plays) the next entry. The housekeeping tick keeps the Auto Mix caption, the empty
// lists, the volume bars, the delete and mix buttons and the clock in step.

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <string>

#include "mixing/beat_match.h"
#include "mixing/level_match.h"
#include "platform/platform_services.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/controls/look.h"

namespace turnova {

namespace {

constexpr int kMixTimeStep = 100;
constexpr int kMixTimeMax = 10000;

// Tracks whose tempos (or half or double) lie this close are mixed on the beat.
constexpr double kBeatMixTolerance = 0.08;
// How long before its start a beat-matched start is placed: more than a deck tick, so the tick
// before it never misses it.
constexpr double kStartLeadSeconds = 0.5;
// The bars a deck started on the beat takes to go back to its own tempo, unless the settings
// say otherwise (0: it keeps the tempo it was given).
constexpr int kTempoReturnBars = 8;

// The settings the Auto Mix options are remembered under.
constexpr const char* kBeatsKey = "automix/beats";
constexpr const char* kLevelKey = "automix/level";
constexpr const char* kSkipSilenceKey = "automix/skip_silence";
constexpr const char* kTargetLufsKey = "automix/target_lufs";
constexpr const char* kTempoReturnKey = "automix/tempo_return_bars";

// A number from the settings within `lowest` .. `highest`, or `otherwise`.
double settingNumber(PlatformServices& platform, const char* key, double otherwise, double lowest,
                     double highest) {
  const std::optional<std::string> text = platform.setting(key);
  if (!text) return otherwise;
  try {
    std::size_t used = 0;
    const double value = std::stod(*text, &used);
    if (used != text->size() || !std::isfinite(value)) return otherwise;
    return std::clamp(value, lowest, highest);
  } catch (const std::exception&) {
    return otherwise;
  }
}

// The mix time field after one click of its spin buttons: an empty field counts as 100, and the
// value stays within 0 .. 10000.
void stepMixTime(MaskEdit& field, int step) {
  if (field.text().trimmed().isEmpty()) field.setText(QString::number(kMixTimeStep));
  const int value = field.text().toInt() + step;
  field.setText(QString::number(std::clamp(value, 0, kMixTimeMax)));
}

}  // namespace

void Tform_mixer::connectAutoMixHandlers() {
  CheckBox2->OnClick = handler(&Tform_mixer::CheckBox2Click);
  SpinButton1->OnUpClick = handler(&Tform_mixer::SpinButton1UpClick);
  SpinButton1->OnDownClick = handler(&Tform_mixer::SpinButton1DownClick);
  Timer3.OnTimer = [this] { Timer3Timer(nullptr); };
  connectAutoMixOptions();
}

std::int32_t Tform_mixer::MixTime() const { return MaskEdit1->text().toInt(); }

DeckRecord& Tform_mixer::otherDeck(const DeckRecord& deck) {
  return &deck == deckA_.get() ? *deckB_ : *deckA_;
}

void Tform_mixer::autoMixTrigger(DeckRecord& deck) {
  if (deck.channel == nullptr || !deck.channel->Playing()) return;
  returnTempo(deck);
  handOverIfDue(deck);
}

void Tform_mixer::handOverIfDue(DeckRecord& deck) {
  DeckRecord& other = otherDeck(deck);
  if (!CheckBox2->Checked() || other.list->Count() == 0) return;
  if (beatHandOverIfDue(deck)) return;
  const std::int32_t mixTime = MixTime();
  const std::int64_t remaining = audibleEndMs(deck) - deck.channel->Position();
  if (remaining >= mixTime) return;
  // Nothing marks the hand-over as done: on every tick of the last mix time the fade restarts
  // from the volume reached and the other deck's Play runs again, which leaves a deck that
  // already plays as it is but applies the crossfader once more.
  fadeDown(*deck.channel, mixTime, -mixTime);
  deck.fadedOut = true;
  try {
    skipLeadingSilence(other);
    playDeck(other);
  } catch (const std::exception& error) {
    // The other deck's failure is its own; this deck plays on to its end.
    deckFailed(other, error.what());
  }
}

bool Tform_mixer::continuousPlay(DeckRecord& deck) {
  const int count = deck.list->Count();
  if (count > 0) {
    const int current = deck.list->ItemIndex();
    deck.list->SetItemIndex(count - 1 < current + 1 ? 0 : current + 1);
  }
  try {
    loadDeck(deck);
  } catch (const std::exception& error) {
    // A next entry that cannot be read is told and passed over; the deck goes on as with a
    // missing file.
    tellUser(
        [this, message = std::string(error.what())] { services_.platform.showError(message); });
  }
  // A Play asked for while the next entry opened has started it already.
  if (deck.channel != nullptr && deck.channel->Playing()) return true;
  if (deck.channel == nullptr || otherDeck(deck).list->Count() != 0 || !CheckBox2->Checked()) {
    return false;
  }
  skipLeadingSilence(deck);
  playDeck(deck);
  // A Play that found nothing to play (the old track's file gone too) leaves the deck stopped,
  // and the stop handler resets it.
  return deck.channel->Playing();
}

std::int64_t Tform_mixer::audibleEndMs(const DeckRecord& deck) const {
  const auto duration = static_cast<std::int64_t>(deck.channel->Duration());
  if (!PularSilencios->isChecked() || !deck.analysis) return duration;
  const double end = deck.analysis->EndMs;
  if (!(end > deck.analysis->StartMs) || !(end < static_cast<double>(duration))) return duration;
  return std::llround(end);
}

void Tform_mixer::skipLeadingSilence(DeckRecord& deck) {
  if (!PularSilencios->isChecked() || deck.channel == nullptr || !deck.analysis ||
      deck.channel->Playing() || deck.channel->Position() != 0) {
    return;
  }
  const double start = deck.analysis->StartMs;
  if (start >= 1 && start < deck.analysis->EndMs) {
    deck.startAtMs = static_cast<std::int32_t>(std::floor(start));
  }
}

void Tform_mixer::applyLevel(DeckRecord& deck) {
  if (deck.channel == nullptr) return;
  const double target =
      settingNumber(services_.platform, kTargetLufsKey, kDefaultTargetLufs, -60, 0);
  const TrackAnalysis* analysis = deck.analysis ? &*deck.analysis : nullptr;
  deck.channel->SetGainDb(IgualarVolumes->isChecked() ? LevelGainDb(analysis, target) : 0);
}

bool Tform_mixer::beatHandOverIfDue(DeckRecord& deck) {
  if (!MixarNaBatida->isChecked()) return false;
  DeckRecord& other = otherDeck(deck);
  const std::int32_t mixTime = MixTime();
  if (deck.beatHandOver) {
    // The other deck plays: this one fades from the downbeat it came in on, over whole bars.
    const DeckRecord::BeatHandOver& handOver = *deck.beatHandOver;
    const double frame = deck.channel->MediaFrame();
    if (frame >= handOver.downbeat) {
      const double since = (frame - handOver.downbeat) / frequencyOf(deck) * 1000;
      const auto left = static_cast<std::int32_t>(
          std::clamp<double>(handOver.fadeMs - since, 0, std::min(handOver.fadeMs, 60000)));
      fadeDown(*deck.channel, left, -mixTime);
      deck.fadedOut = true;
      aplica_crossfade();
    }
    return true;
  }
  if (mixTime <= 0 || other.channel == nullptr || other.opening() || other.channel->Playing() ||
      !other.analysis || !deck.analysis) {
    return false;
  }
  const auto mine = playingGrid(deck, frequencyOf(deck));
  const double otherRate = other.channel->Format().nSamplesPerSec;
  const auto theirGrid = TrackBeats::Of(*other.analysis, otherRate);
  if (!mine || !theirGrid) return false;
  const double rate = deck.channel->Format().nSamplesPerSec;
  const double tempo = HeardBpm(deck.analysis->Bpm, mine->frequency, rate);
  if (!TemposMatch(other.analysis->Bpm, tempo, kBeatMixTolerance)) return false;

  // The fade lasts the mix time in whole bars, and ends at the track's (audible) end or just
  // before it, on a downbeat.
  const double barSeconds = mine->grid.bar() / mine->frequency;
  const int bars = std::max(1, static_cast<int>(std::lround(mixTime / 1000.0 / barSeconds)));
  const double end = static_cast<double>(audibleEndMs(deck)) * rate / 1000;
  double downbeat = mine->grid.LastDownbeat(end - bars * mine->grid.bar());
  const auto frequency = SyncFrequency(other.analysis->Bpm, otherRate, tempo,
                                       static_cast<std::uint32_t>(other.frequency->Min()),
                                       static_cast<std::uint32_t>(other.frequency->Max()));
  // The other track starts at its first audible moment (or where it stands), and its first
  // downbeat from there falls on that downbeat.
  const auto secondsToStart = [&](double startFrame) {
    const double leadIn = (theirGrid->NextDownbeat(startFrame) - startFrame) / frequency;
    return (downbeat - mine->frame) / mine->frequency - leadIn;
  };
  std::optional<std::int32_t> startMs;
  if (PularSilencios->isChecked() && other.channel->Position() == 0 &&
      other.analysis->StartMs >= 1 && other.analysis->StartMs < other.analysis->EndMs) {
    startMs = static_cast<std::int32_t>(std::floor(other.analysis->StartMs));
  }
  const double startFrame = startMs ? *startMs * otherRate / 1000 : other.channel->MediaFrame();
  // A downbeat already too near (the deck was moved into its last bars) gives way to the next.
  while (secondsToStart(startFrame) < 0 && downbeat + mine->grid.bar() < end) {
    downbeat += mine->grid.bar();
  }
  const double startIn = secondsToStart(startFrame);
  if (startIn < 0) return false;
  if (startIn > kStartLeadSeconds) return true;

  if (startMs) other.channel->SetPosition(*startMs);
  const double from = other.channel->MediaFrame();
  const double delay = std::max(0.0, secondsToStart(from));
  other.startDelayFrames =
      static_cast<std::uint64_t>(std::llround(delay * other.channel->OutputRate()));
  other.frequencyAtPlay = frequency;
  deck.beatHandOver = DeckRecord::BeatHandOver{
      downbeat, static_cast<std::int32_t>(std::lround(bars * barSeconds * 1000))};
  const auto returnBars = static_cast<int>(
      std::lround(settingNumber(services_.platform, kTempoReturnKey, kTempoReturnBars, 0, 64)));
  const double theirDownbeat = theirGrid->NextDownbeat(from);
  const double ownFrequency = otherRate;
  if (returnBars > 0 && std::lround(ownFrequency) != static_cast<long>(frequency)) {
    const double returnStart = theirDownbeat + bars * theirGrid->bar();
    other.tempoReturn =
        DeckRecord::TempoReturn{static_cast<double>(frequency), ownFrequency, returnStart,
                                returnStart + returnBars * theirGrid->bar()};
  }
  deck.fadedOut = true;
  try {
    playDeck(other);
  } catch (const std::exception& error) {
    deckFailed(other, error.what());
  }
  return true;
}

void Tform_mixer::returnTempo(DeckRecord& deck) {
  if (!deck.tempoReturn) return;
  const DeckRecord::TempoReturn& change = *deck.tempoReturn;
  const double frame = deck.channel->MediaFrame();
  if (frame < change.start) return;
  const double done = std::min(1.0, (frame - change.start) / (change.end - change.start));
  setDeckFrequency(deck, static_cast<std::uint32_t>(
                             std::lround(change.from + (change.to - change.from) * done)));
  if (done >= 1) deck.tempoReturn.reset();
}

void Tform_mixer::connectAutoMixOptions() {
  PopupMenu4->Add(QStringLiteral("-"), QStringLiteral("AutoMixSeparator"));
  const struct {
    MenuItem*& item;
    const char* caption;
    const char* name;
    const char* key;
    void (Tform_mixer::*click)(QObject*);
  } options[] = {
      {MixarNaBatida, "Mixar na batida", "MixarNaBatida", kBeatsKey,
       &Tform_mixer::MixarNaBatidaClick},
      {IgualarVolumes, "Igualar volumes", "IgualarVolumes", kLevelKey,
       &Tform_mixer::IgualarVolumesClick},
      {PularSilencios, "Pular silêncios", "PularSilencios", kSkipSilenceKey,
       &Tform_mixer::PularSilenciosClick},
  };
  for (const auto& option : options) {
    option.item =
        PopupMenu4->Add(QString::fromUtf8(option.caption), QString::fromLatin1(option.name));
    option.item->setCheckable(true);
    option.item->setChecked(services_.platform.setting(option.key) == "1");
    option.item->OnClick = handler(option.click);
  }
  // The crossfade panel's background offers the same menu.
  PopupMenu4->AttachTo(*Panel11);
}

namespace {

void remember(PlatformServices& platform, const char* key, const MenuItem& item) {
  platform.setSetting(key, item.isChecked() ? "1" : "0");
}

}  // namespace

void Tform_mixer::MixarNaBatidaClick(QObject*) {
  remember(services_.platform, kBeatsKey, *MixarNaBatida);
}

void Tform_mixer::IgualarVolumesClick(QObject*) {
  remember(services_.platform, kLevelKey, *IgualarVolumes);
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) applyLevel(*deck);
}

void Tform_mixer::PularSilenciosClick(QObject*) {
  remember(services_.platform, kSkipSilenceKey, *PularSilencios);
}

void Tform_mixer::CheckBox2Click(QObject*) {
  const bool on = CheckBox2->Checked();
  checkLoop->setEnabled(!on);
  CheckBox1->setEnabled(!on);
  set_field_colors(*MaskEdit1, MaskEdit1->palette().color(QPalette::Text),
                   on ? QApplication::palette().color(QPalette::Base) : colors::kSilver);
  SpinButton1->setEnabled(on);
  MaskEdit1->setEnabled(on);
  if (!on) return;
  if (deckB_->list->Count() > 0) loadDeck(*deckB_);
  if (deckA_->list->Count() > 0) loadDeck(*deckA_);
}

void Tform_mixer::SpinButton1UpClick(QObject*) { stepMixTime(*MaskEdit1, kMixTimeStep); }
void Tform_mixer::SpinButton1DownClick(QObject*) { stepMixTime(*MaskEdit1, -kMixTimeStep); }

void Tform_mixer::Timer3Timer(QObject*) {
  watchOutputs();
  if (controllers_) controllers_->refresh();
  const bool bothLists = deckA_->list->Count() > 0 && deckB_->list->Count() > 0;
  const QString caption = bothLists ? QStringLiteral("Auto Mix") : QStringLiteral("Continuo Play");
  if (CheckBox2->text() != caption) CheckBox2->setText(caption);
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) {
    if (deck->list->Count() > 0) continue;
    deck->play->setEnabled(false);
    deck->trackName->setText(QStringLiteral("Música:"));
    // The track plays on; only the Play button and the crossfader no longer find it.
    if (deck->channel != nullptr) deck->channel->ClearFileName();
  }
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) keepDeckInStep(*deck);
  showClock();
}

void Tform_mixer::keepDeckInStep(DeckRecord& deck) {
  if (deck.channel == nullptr) return;
  const std::int32_t volume = deck.channel->Volume();
  deck.volumeBar->SetPosition(200 - (10000 - volume) * 100 / 10000);
  // A playing deck's list and track stay put: no deleting, no mixing into it.
  const bool idle = !deck.channel->Playing();
  for (QWidget* control :
       {static_cast<QWidget*>(deck.removeAll), static_cast<QWidget*>(deck.removeCurrent),
        static_cast<QWidget*>(deck.mix)}) {
    control->setEnabled(idle);
  }
}

}  // namespace turnova
