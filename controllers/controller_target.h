#pragma once

#include <optional>
#include <string>

namespace turnova {

// What controllers drive: the console's own controls, by action name (see actions.h).
class ControllerTarget {
 public:
  virtual ~ControllerTarget() = default;
  // A button action.
  virtual void press(const std::string& action) = 0;
  // A continuous action's control, as a fraction of its range; nothing while the control
  // takes no input (it is disabled).
  virtual std::optional<double> value(const std::string& action) = 0;
  virtual void setValue(const std::string& action, double fraction) = 0;
  // A relative action, or a continuous one by a relative encoder: `steps` of the control's own
  // small step, forward when positive.
  virtual void move(const std::string& action, int steps) = 0;
  // An output action's state: whether its lamp is on.
  virtual bool state(const std::string& output) = 0;
};

}  // namespace turnova
