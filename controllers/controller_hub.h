#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/control_input.h"
#include "controllers/controller_target.h"
#include "controllers/mapping.h"
#include "controllers/midi_message.h"
#include "controllers/midi_ports.h"
#include "controllers/midi_queue.h"
#include "platform/scheduler.h"
#include "platform/timer.h"

namespace turnova {

// The console's controllers: every MIDI port there is, opened, each with the mapping whose
// `port` text its name contains. Input bytes queue on the ports' threads; the main thread takes
// them every kPollInterval ms through the scheduler, runs their actions on the target and sends
// each output whose state changed.
class ControllerHub {
 public:
  static constexpr std::uint32_t kPollInterval = 5;

  struct OpenPort {
    std::string name;
    bool input;
    // The mapping it runs; nothing for a port no mapping names.
    const ControllerMapping* mapping;
  };

  ControllerHub(MidiPorts& ports, Scheduler& scheduler, ControllerTarget& target);
  ~ControllerHub();
  ControllerHub(const ControllerHub&) = delete;
  ControllerHub& operator=(const ControllerHub&) = delete;

  // The mappings the ports run from now on; open ports take theirs at once.
  void setMappings(std::vector<ControllerMapping> mappings);
  const std::vector<ControllerMapping>& mappings() const { return mappings_; }
  // Opens the ports that appeared since the last call (and sends each new output every state)
  // and lets go of those that are gone. The housekeeping tick calls it.
  void refresh();
  // Takes what the inputs queued, runs it, and sends the outputs whose state changed.
  void poll();
  std::vector<OpenPort> openPorts() const;

  // MIDI learn: the next control moved on any input is bound to `action` in its port's mapping
  // (a new one for a port without), and `learned` gets that mapping to keep; it may set the
  // mapping's file.
  void learn(const std::string& action, std::function<void(ControllerMapping&)> learned);
  void cancelLearn();
  bool learning() const { return learnAction_.has_value(); }

 private:
  struct Input;
  struct Output;
  void bind(Input& input);
  void bind(Output& output);
  void run(Input& input, const MidiMessage& message);
  void learnFrom(Input& input, const MidiMessage& message);
  // Sends the output's bindings whose state differs from what it sent last (all when `all`);
  // false when the port is gone.
  bool sendStates(Output& output, bool all);
  void updateTimer();

  MidiPorts& ports_;
  ControllerTarget& target_;
  Timer pollTimer_;
  std::vector<ControllerMapping> mappings_;
  std::vector<std::unique_ptr<Input>> inputs_;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::optional<std::string> learnAction_;
  std::function<void(ControllerMapping&)> learned_;
};

}  // namespace turnova
