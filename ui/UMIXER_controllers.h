#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "controllers/controller_target.h"
#include "ui/UMIXER.h"

namespace turnova {

// The console as its controllers see it: each action runs what the mouse runs on the control
// it stands for (a button's click, a slider moved, a menu item chosen), under the same rules on
// which controls take input.
class Tform_mixer::ControllerActions : public ControllerTarget {
 public:
  explicit ControllerActions(Tform_mixer& window) : window_(window) {}

  void press(const std::string& action) override;
  std::optional<double> value(const std::string& action) override;
  void setValue(const std::string& action, double fraction) override;
  void move(const std::string& action, int steps) override;
  bool state(const std::string& output) override;

 private:
  // The deck an action names ("deckA.play"), and the rest of its name; no deck for the
  // console's own actions.
  DeckRecord* deckOf(std::string_view& action);
  // The slider a continuous action moves; nothing when there is none.
  TrackBar* sliderOf(const std::string& action);
  // The position of the EQ window's knob an action turns (a band's gain or the filter);
  // nothing for the other actions.
  std::optional<int> knobOf(const std::string& action);
  void turnKnob(const std::string& action, int position);

  Tform_mixer& window_;
};

}  // namespace turnova
