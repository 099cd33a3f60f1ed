/*
 * Holds the tables of action names and answers lookups with a linear search over them. Each table
 * is built on first use and then shared by reference for the rest of the program. Deck names are
 * listed once without a prefix and expanded for both decks, so deck A and deck B offer the same
 * set. An input name carries the kind that decides how a controller's messages are read for it,
 * while an output name stands for an on/off state.
 */
#include "controllers/actions.h"

#include <algorithm>

namespace turnova {

namespace {

std::vector<ActionInfo> buildInputActions() {
  static const ActionInfo kDeckActions[] = {
      {"play", ActionKind::Button},         {"pause", ActionKind::Button},
      {"stop", ActionKind::Button},         {"volume", ActionKind::Continuous},
      {"balance", ActionKind::Continuous},  {"frequency", ActionKind::Continuous},
      {"position", ActionKind::Continuous}, {"jog", ActionKind::Relative},
      {"keylock", ActionKind::Button},      {"cue", ActionKind::Button},
      {"load", ActionKind::Button},         {"next", ActionKind::Button},
      {"previous", ActionKind::Button},     {"eq.low", ActionKind::Continuous},
      {"eq.mid", ActionKind::Continuous},   {"eq.high", ActionKind::Continuous},
      {"eq.kill.low", ActionKind::Button},  {"eq.kill.mid", ActionKind::Button},
      {"eq.kill.high", ActionKind::Button}, {"filter", ActionKind::Continuous},
      {"sync", ActionKind::Button},
  };
  static const ActionInfo kConsoleActions[] = {
      {"crossfader", ActionKind::Continuous},
      {"mixA", ActionKind::Button},
      {"mixB", ActionKind::Button},
      {"automix", ActionKind::Button},
      {"catalog.scroll", ActionKind::Relative},
      {"preview.play", ActionKind::Button},
      {"preview.stop", ActionKind::Button},
      {"master.volume", ActionKind::Continuous},
  };
  std::vector<ActionInfo> actions;
  // "play" becomes "deckA.play" and "deckB.play". The 21 deck rows give 42 entries, and the 8
  // console rows bring the list to 50.
  for (const char* deck : {"deckA.", "deckB."}) {
    for (const ActionInfo& action : kDeckActions) {
      actions.push_back({deck + action.name, action.kind});
    }
  }
  actions.insert(actions.end(), std::begin(kConsoleActions), std::end(kConsoleActions));
  return actions;
}

std::vector<std::string> buildOutputActions() {
  std::vector<std::string> outputs;
  for (const char* deck : {"deckA.", "deckB."}) {
    for (const char* state :
         {"playing", "paused", "keylock", "cue", "eq.kill.low", "eq.kill.mid", "eq.kill.high"}) {
      // Both parts are plain character pointers, so one must become a std::string before they can
      // be joined.
      outputs.push_back(std::string(deck) + state);
    }
  }
  outputs.push_back("automix");
  return outputs;
}

}  // namespace

const std::vector<ActionInfo>& inputActions() {
  static const std::vector<ActionInfo> actions = buildInputActions();
  return actions;
}

// The match is exact and case-sensitive, and an unknown name gives nullopt. ControllerHub
// dereferences the result directly, so the actions in its mappings must be listed here.
std::optional<ActionKind> inputActionKind(std::string_view name) {
  for (const ActionInfo& action : inputActions()) {
    if (action.name == name) return action.kind;
  }
  return std::nullopt;
}

const std::vector<std::string>& outputActions() {
  static const std::vector<std::string> outputs = buildOutputActions();
  return outputs;
}

bool isOutputAction(std::string_view name) {
  const auto& outputs = outputActions();
  return std::find(outputs.begin(), outputs.end(), name) != outputs.end();
}

}  // namespace turnova
