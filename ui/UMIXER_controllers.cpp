/*
 * Carries out named controller actions on the mixer window and reports values and states back by
 * the same kind of name. A "deckA." or "deckB." prefix is stripped first to pick the deck, and the
 * rest of the name picks a button, slider, list or EQ setting; names without it address the
 * window's shared controls. Buttons, menu items and sliders are operated through their widgets, so
 * their usual handlers run, while EQ and filter changes go through the window's deck setters.
 * StartControllers has to run before the controllers dialog can open, since the dialog is built on
 * the hub created there.
 */
#include "ui/UMIXER_controllers.h"

#include <algorithm>
#include <cmath>

#include "ui/UMIXER_deck.h"
#include "ui/controllers_dialog.h"
#include "ui/deck_eq_window.h"

namespace turnova {

namespace {

// How far one step of a jog wheel moves a playing track, in ms.
constexpr int kJogStepMs = 100;

// A missing or disabled button ignores the press, so a controller can do no more than the mouse
// could at that moment.
void clickIfEnabled(QAbstractButton* button) {
  if (button != nullptr && button->isEnabled()) button->click();
}

void chooseIfEnabled(MenuItem* item) {
  if (item != nullptr && item->isEnabled()) item->trigger();
}

// A vertical slider has its minimum at the top, and its top is full volume: the controller's
// top end (1) is the slider's top.
double fractionOf(const TrackBar& slider) {
  const int range = slider.Max() - slider.Min();
  // An empty range would divide by zero, so it reads as 0 whatever the orientation.
  if (range <= 0) return 0;
  const double fraction = static_cast<double>(slider.Position() - slider.Min()) / range;
  return slider.orientation() == Qt::Vertical ? 1 - fraction : fraction;
}

// The inverse of fractionOf, rounded to the nearest position: on a vertical slider from 0 to 100,
// a fraction of 0.75 becomes 0.25 and gives position 25, which fractionOf reads back as 0.75.
int positionAt(const TrackBar& slider, double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (slider.orientation() == Qt::Vertical) fraction = 1 - fraction;
  return slider.Min() + static_cast<int>(std::lround(fraction * (slider.Max() - slider.Min())));
}

// Moves the slider as the user's hand does: its change handler runs.
void moveSlider(TrackBar& slider, int position) {
  slider.setValue(std::clamp(position, slider.Min(), slider.Max()));
}

// The list's current item moves as the keyboard's arrows move it, and the list's click handler
// loads it.
void stepList(ListBox& list, int steps) {
  if (!list.isEnabled() || list.Count() == 0) return;
  const int index = std::clamp(list.ItemIndex() + steps, 0, list.Count() - 1);
  // At either end of the list the clamp gives back the same index; stopping here keeps the click
  // handler from loading the current song again.
  if (index == list.ItemIndex()) return;
  list.SetItemIndex(index);
  fire(list.OnClick, &list);
}

// The EQ band an action's rest names ("eq.low", "eq.kill.low", ...), if it names one.
std::optional<EqBand> eqBandOf(std::string_view action, std::string_view prefix) {
  // With the prefix "eq.", an action "eq.kill.low" leaves "kill.low", which matches no band, so a
  // kill switch is not mistaken for a gain knob.
  if (!action.starts_with(prefix)) return std::nullopt;
  action.remove_prefix(prefix.size());
  if (action == "low") return EqBand::Low;
  if (action == "mid") return EqBand::Mid;
  if (action == "high") return EqBand::High;
  return std::nullopt;
}

// An EQ window's knob position (-100 .. 100) as a controller's fraction, and back.
double knobFraction(int position) { return (position + 100) / 200.0; }
// The range spans 200 steps centred on 0: a fraction of 0.5 gives 100 - 100 = 0, and 0.75 gives
// 150 - 100 = 50.
int knobPosition(double fraction) {
  return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 200)) - 100;
}

}  // namespace

void Tform_mixer::StartControllers(MidiPorts& ports, const MappingFolders& folders) {
  mappingFolders_ = folders;
  // The actions come first because the hub is constructed with a reference to them.
  controllerActions_ = std::make_unique<ControllerActions>(*this);
  controllers_ = std::make_unique<ControllerHub>(ports, services_.scheduler, *controllerActions_);
  LoadedMappings loaded = loadMappings(folders);
  controllers_->setMappings(std::move(loaded.mappings));
  // A mapping error is only shown: the mappings that did load are already in use.
  for (const std::string& error : loaded.errors) services_.platform.showMessage(error);
  controllers_->refresh();
  PopupMenu1->Add(QStringLiteral("-"), QStringLiteral("ControllersSeparator"));
  PopupMenu1->Add(QStringLiteral("Controladores..."), QStringLiteral("Controladores"))->OnClick =
      handler(&Tform_mixer::ControladoresClick);
}

void Tform_mixer::ControladoresClick(QObject*) {
  if (controllersDialog_ == nullptr) {
    auto* dialog = new ControllersDialog(*controllers_, mappingFolders_, services_.platform, this);
    controllersDialog_ = dialog;
    // The dialog is kept between clicks; if it is destroyed, the pointer is cleared so that the
    // next click builds another instead of using a dead one.
    QObject::connect(dialog, &QObject::destroyed, this, [this] { controllersDialog_ = nullptr; });
  }
  controllersDialog_->show();
  controllersDialog_->raise();
}

// Shortens the caller's view as well as finding the deck: "deckA.eq.low" becomes "eq.low". With
// neither prefix it returns null and leaves the view as it was.
DeckRecord* Tform_mixer::ControllerActions::deckOf(std::string_view& action) {
  for (const auto& [prefix, number] : {std::pair{"deckA.", 1}, std::pair{"deckB.", 2}}) {
    if (action.starts_with(prefix)) {
      // Both prefixes are six characters long; one of another length would need its own count
      // here.
      action.remove_prefix(6);
      return &window_.deckNumbered(number);
    }
  }
  return nullptr;
}

void Tform_mixer::ControllerActions::press(const std::string& name) {
  std::string_view action = name;
  Tform_mixer& w = window_;
  if (DeckRecord* deck = deckOf(action)) {
    if (action == "play") clickIfEnabled(deck->play);
    if (action == "pause") clickIfEnabled(deck->pause);
    if (action == "stop") clickIfEnabled(deck->stop);
    if (action == "keylock") chooseIfEnabled(deck->keyLock);
    if (action == "sync") chooseIfEnabled(deck->sync);
    if (action == "cue") chooseIfEnabled(deck->cue);
    if (action == "load") clickIfEnabled(deck->number == 1 ? w.BitBtn14 : w.BitBtn15);
    if (action == "next") stepList(*deck->list, 1);
    if (action == "previous") stepList(*deck->list, -1);
    if (const auto band = eqBandOf(action, "eq.kill.")) {
      // A press toggles the band's kill, starting from the deck's current state.
      w.setDeckEqKill(deck->number, *band, !deck->eq.Kill(*band));
    }
    return;
  }
  if (action == "mixA") clickIfEnabled(w.SpeedButton1);
  if (action == "mixB") clickIfEnabled(w.SpeedButton2);
  if (action == "automix") clickIfEnabled(w.CheckBox2);
  if (action == "preview.play") clickIfEnabled(w.BitBtn21);
  if (action == "preview.stop") clickIfEnabled(w.BitBtn23);
}

TrackBar* Tform_mixer::ControllerActions::sliderOf(const std::string& name) {
  std::string_view action = name;
  if (DeckRecord* deck = deckOf(action)) {
    if (action == "volume") return deck->volume;
    if (action == "balance") return deck->pan;
    if (action == "frequency") return deck->frequency;
    // Both names share the position slider; they work alike in setValue and move.
    if (action == "position" || action == "jog") return deck->position;
    return nullptr;
  }
  if (action == "crossfader") return window_.TrackBar18;
  if (action == "master.volume") return window_.TrackBar6;
  return nullptr;
}

// Empty for anything but a deck's EQ gain or filter, which is how value, setValue and move tell
// knobs from sliders. The position is worked out from the deck's own EQ values, not read from a
// widget.
std::optional<int> Tform_mixer::ControllerActions::knobOf(const std::string& name) {
  std::string_view action = name;
  const DeckRecord* deck = deckOf(action);
  if (deck == nullptr) return std::nullopt;
  if (const auto band = eqBandOf(action, "eq.")) return EqKnobPosition(deck->eq.Gain(*band));
  if (action == "filter") return FilterKnobPosition(deck->eq.filter);
  return std::nullopt;
}

// Turns a deck's EQ or filter knob to `position`, as its EQ window's knob does.
void Tform_mixer::ControllerActions::turnKnob(const std::string& name, int position) {
  std::string_view action = name;
  // The deck is used unchecked below, so callers must first have had a position from knobOf for
  // this name, as setValue and move do.
  const DeckRecord* deck = deckOf(action);
  position = std::clamp(position, -100, 100);
  if (const auto band = eqBandOf(action, "eq.")) {
    window_.setDeckEqGain(deck->number, *band, EqKnobDb(position));
  } else if (action == "filter") {
    window_.setDeckFilter(deck->number, FilterKnobValue(position));
  }
}

std::optional<double> Tform_mixer::ControllerActions::value(const std::string& action) {
  if (const std::optional<int> knob = knobOf(action)) return knobFraction(*knob);
  TrackBar* slider = sliderOf(action);
  if (slider == nullptr || !slider->isEnabled()) return std::nullopt;
  return fractionOf(*slider);
}

void Tform_mixer::ControllerActions::setValue(const std::string& action, double fraction) {
  // Tests whether the action is a knob, not where it stands: a knob at 0 still passes.
  if (knobOf(action)) {
    turnKnob(action, knobPosition(fraction));
    return;
  }
  TrackBar* slider = sliderOf(action);
  if (slider == nullptr || !slider->isEnabled()) return;
  moveSlider(*slider, positionAt(*slider, fraction));
}

void Tform_mixer::ControllerActions::move(const std::string& name, int steps) {
  if (name == "catalog.scroll") {
    StringGrid& grid = *window_.StringGrid1;
    if (grid.isEnabled() && grid.RowCount() > 1) {
      // Row 0 is never selected, and the row count check above keeps the clamp's upper bound from
      // falling below 1.
      grid.SetRow(std::clamp(grid.Row() + steps, 1, grid.RowCount() - 1));
    }
    return;
  }
  if (const std::optional<int> knob = knobOf(name)) {
    // One step is one knob unit; turnKnob limits the result, so 10 steps from 95 stop at 100.
    turnKnob(name, *knob + steps);
    return;
  }
  TrackBar* slider = sliderOf(name);
  if (slider == nullptr || !slider->isEnabled()) return;
  std::string_view action = name;
  // Called only to strip the deck prefix from the view; the slider is already known.
  deckOf(action);
  if (action == "jog" || action == "position") {
    // Three steps move the track 300 ms; moveSlider stops it at the slider's ends.
    moveSlider(*slider, slider->Position() + steps * kJogStepMs);
    return;
  }
  // A step forward raises the value: up on a vertical slider, right on a horizontal one.
  const int step = slider->singleStep() * (slider->orientation() == Qt::Vertical ? -1 : 1);
  // With a single step of 1, three steps forward lower a vertical slider's position by 3, towards
  // its top.
  moveSlider(*slider, slider->Position() + steps * step);
}

bool Tform_mixer::ControllerActions::state(const std::string& output) {
  std::string_view action = output;
  if (DeckRecord* deck = deckOf(action)) {
    const TDSMixerChannel* channel = deck->channel;
    // A paused channel does not count as playing, so the two states are never reported together; a
    // deck without a channel reports neither.
    if (action == "playing") return channel != nullptr && channel->Playing() && !channel->Paused();
    if (action == "paused") return channel != nullptr && channel->Paused();
    if (action == "keylock") return deck->keyLock->isChecked();
    if (action == "cue") return deck->cue->isChecked();
    if (const auto band = eqBandOf(action, "eq.kill.")) return deck->eq.Kill(*band);
    return false;
  }
  if (action == "automix") return window_.CheckBox2->isChecked();
  return false;
}

}  // namespace turnova
