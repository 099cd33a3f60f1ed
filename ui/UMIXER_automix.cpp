// Auto Mix and continuous play: shortly before a deck's track ends it starts the other deck and
// fades itself; a deck whose track ended moves its list on and loads (or, with the other list
// empty, plays) the next entry. The housekeeping tick keeps the Auto Mix caption, the empty
// lists, the volume bars, the delete and mix buttons and the clock in step.

#include <QApplication>
#include <QPalette>
#include <algorithm>

#include "platform/platform_services.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/controls/look.h"

namespace turnova {

namespace {

constexpr int kMixTimeStep = 100;
constexpr int kMixTimeMax = 10000;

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
}

std::int32_t Tform_mixer::MixTime() const { return MaskEdit1->text().toInt(); }

DeckRecord& Tform_mixer::otherDeck(const DeckRecord& deck) {
  return &deck == deckA_.get() ? *deckB_ : *deckA_;
}

void Tform_mixer::autoMixTrigger(DeckRecord& deck) {
  if (deck.channel != nullptr && deck.channel->Playing()) handOverIfDue(deck);
}

void Tform_mixer::handOverIfDue(DeckRecord& deck) {
  DeckRecord& other = otherDeck(deck);
  if (!CheckBox2->Checked() || other.list->Count() == 0) return;
  const std::int32_t mixTime = MixTime();
  const std::int64_t remaining =
      static_cast<std::int64_t>(deck.channel->Duration()) - deck.channel->Position();
  if (remaining >= mixTime) return;
  // Nothing marks the hand-over as done: on every tick of the last mix time the fade restarts
  // from the volume reached and the other deck's Play runs again, which leaves a deck that
  // already plays as it is but applies the crossfader once more.
  fadeDown(*deck.channel, mixTime, -mixTime);
  deck.fadedOut = true;
  try {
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
  playDeck(deck);
  // A Play that found nothing to play (the old track's file gone too) leaves the deck stopped,
  // and the stop handler resets it.
  return deck.channel->Playing();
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
