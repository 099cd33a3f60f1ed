#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace turnova {

// How a controller's input drives an action.
enum class ActionKind {
  Button,      // runs once when the control is pressed
  Continuous,  // a value from the control's range onto the console's control
  Relative,    // steps forward or back (jog wheel, list scroll)
};

struct ActionInfo {
  std::string name;  // "deckA.play"
  ActionKind kind;
};

// Every action a mapping's inputs may name, deck A's and deck B's each.
const std::vector<ActionInfo>& inputActions();
std::optional<ActionKind> inputActionKind(std::string_view name);

// Every state a mapping's outputs may show (a lamp on the controller).
const std::vector<std::string>& outputActions();
bool isOutputAction(std::string_view name);

}  // namespace turnova
