#pragma once

#include <optional>
#include <variant>

#include "controllers/actions.h"
#include "controllers/mapping.h"
#include "controllers/midi_message.h"

namespace turnova {

// What one message means for its action.
struct Press {};
struct Position {
  double fraction;  // 0..1 over the control's range
};
struct Steps {
  int count;  // forward when positive
};
using ControlEvent = std::variant<Press, Position, Steps>;

// Whether a message is one of the binding's: its high or, for a 14-bit control, its low byte.
bool matches(const InputBinding& binding, const MidiMessage& message);

// Reads one binding's messages as its encoding says, remembering what a 14-bit control and an
// absolute control driving a relative action need from earlier messages.
class ControlInput {
 public:
  ControlInput(InputBinding binding, ActionKind kind) : binding_(std::move(binding)), kind_(kind) {}

  const InputBinding& binding() const { return binding_; }
  ActionKind kind() const { return kind_; }
  // The event `message` (one that matches) stands for, if any: a button is pressed by a note
  // on or a control change other than 0, never by its release.
  std::optional<ControlEvent> read(const MidiMessage& message);

 private:
  std::optional<ControlEvent> fromFraction(double fraction, int raw, int range);

  InputBinding binding_;
  ActionKind kind_;
  int msb_ = 0;
  bool lsbSeen_ = false;
  std::optional<int> lastRaw_;
};

// Soft takeover: an absolute knob whose position differs from the console's control takes it
// only once it comes near that value or passes it, so the value never jumps. The console moving
// the control meanwhile (the mouse, Auto Mix) lets go of the knob again.
class SoftTakeover {
 public:
  // How near, as a fraction of the range, counts as caught.
  static constexpr double kCatch = 0.02;
  // Whether a knob at `incoming` may set a control now at `current`.
  bool accept(double incoming, double current);
  // The control's value after the knob set it.
  void taken(double value) { lastSet_ = value; }

 private:
  bool engaged_ = false;
  std::optional<double> lastIncoming_;
  std::optional<double> lastSet_;
};

}  // namespace turnova
