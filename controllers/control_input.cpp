/*
 * Turns raw MIDI messages into presses, positions or steps, and decides when an absolute knob may
 * take over a control. Callers test a message with matches first, then hand it to read, which
 * scales it by encoding and passes absolute values to fromFraction to be shaped by the action's
 * kind. Both classes remember earlier messages, so each needs one instance per binding, fed in
 * arrival order.
 */
#include "controllers/control_input.h"

#include <cmath>

namespace turnova {

bool matches(const InputBinding& binding, const MidiMessage& message) {
  if (message.status != binding.status) return false;
  // Both data bytes of a pitch bend carry its value, so there is no control number to compare; the
  // status byte, channel included, decides.
  if ((binding.status & 0xF0) == 0xE0) return true;
  return message.data1 == binding.data1 || (binding.lsb && message.data1 == *binding.lsb);
}

std::optional<ControlEvent> ControlInput::read(const MidiMessage& message) {
  const int kind = message.kind();
  if (kind == 0xE0) {
    const int raw = message.data2 << 7 | message.data1;
    return fromFraction(raw / 16383.0, raw, 16384);
  }
  if (kind == 0x80) return std::nullopt;
  if (binding_.encoding != Encoding::Absolute) {
    const int value = message.data2;
    // Signed: 1 is one step forward and 127 is 127 - 128 = -1. Offset: 65 is +1 and 63 is -1.
    const int steps = binding_.encoding == Encoding::RelativeSigned
                          ? (value < 64 ? value : value - 128)
                          : value - 64;
    if (steps == 0) return std::nullopt;
    if (kind_ == ActionKind::Button) return Press{};
    return Steps{steps};
  }
  if (binding_.lsb) {
    if (message.data1 == *binding_.lsb && message.data1 != binding_.data1) {
      lsbSeen_ = true;
      const int raw = msb_ << 7 | message.data2;
      return fromFraction(raw / 16383.0, raw, 16384);
    }
    msb_ = message.data2;
    // The low byte follows the high one: the value is complete once it comes. A controller that
    // never sends it is read on the high byte alone.
    if (lsbSeen_) return std::nullopt;
    const int raw = msb_ << 7;
    return fromFraction(msb_ / 127.0, raw, 16384);
  }
  return fromFraction(message.data2 / 127.0, message.data2, 128);
}

std::optional<ControlEvent> ControlInput::fromFraction(double fraction, int raw, int range) {
  switch (kind_) {
    case ActionKind::Button:
      if (raw == 0) return std::nullopt;
      return Press{};
    case ActionKind::Continuous:
      return Position{fraction};
    case ActionKind::Relative: {
      // An absolute control on a relative action moves by how far it turned, in 7-bit steps.
      const std::optional<int> last = lastRaw_;
      lastRaw_ = raw;
      // The first reading only sets the reference point, since there is nothing yet to measure a
      // turn from.
      if (!last) return std::nullopt;
      // A 14-bit control going from 1000 to 1256 gives 256 * 128 / 16384 = 2 steps.
      const int steps = (raw - *last) * 128 / range;
      if (steps == 0) return std::nullopt;
      return Steps{steps};
    }
  }
  return std::nullopt;
}

bool SoftTakeover::accept(double incoming, double current) {
  if (engaged_ && lastSet_ && std::abs(current - *lastSet_) > 1e-9) engaged_ = false;
  if (!engaged_) {
    const bool near = std::abs(incoming - current) <= kCatch;
    // A product of zero or less means the two readings lie on opposite sides of the control's
    // value or touch it: with current 0.5, going from 0.3 to 0.6 gives -0.2 * 0.1. This catches a
    // fast turn that skips the near zone.
    const bool crossed = lastIncoming_ && (*lastIncoming_ - current) * (incoming - current) <= 0;
    engaged_ = near || crossed;
  }
  lastIncoming_ = incoming;
  return engaged_;
}

}  // namespace turnova
