/*
 * Connects MIDI ports to the console: refresh opens and drops ports, and poll drains each input's
 * queue, parses the bytes and either runs the matching actions or uses a message to finish a
 * learn. Afterwards poll sends the lamp states that changed. Ports refer to their mapping by index
 * into the shared list, so whatever replaces or extends that list must bind the ports again.
 * Target calls can re-enter the hub, which is why the loops recheck their place after running an
 * action.
 */
#include "controllers/controller_hub.h"

#include <algorithm>
#include <set>

#include "controllers/actions.h"

namespace turnova {

struct ControllerHub::Input {
  std::string name;
  std::shared_ptr<MidiQueue> queue;
  std::unique_ptr<MidiInputPort> port;
  MidiParser parser;
  std::optional<std::size_t> mapping;
  std::vector<ControlInput> controls;
  // Runs parallel to controls: entry c is the takeover state of control c, so both must be rebuilt
  // together.
  std::vector<SoftTakeover> takeovers;
};

struct ControllerHub::Output {
  std::string name;
  std::unique_ptr<MidiOutputPort> port;
  std::optional<std::size_t> mapping;
  // What each of the mapping's outputs showed last; nothing before it was sent.
  std::vector<std::optional<bool>> shown;
};

ControllerHub::ControllerHub(MidiPorts& ports, Scheduler& scheduler, ControllerTarget& target)
    : ports_(ports), target_(target), pollTimer_(scheduler, kPollInterval) {
  pollTimer_.OnTimer = [this] { poll(); };
}

// Defined here because destroying the unique_ptr lists needs the complete Input and Output types,
// which the header only declares.
ControllerHub::~ControllerHub() = default;

// Rebuilds the controls from scratch, so remembered high bytes, last positions and caught knobs
// are forgotten. A port without a mapping ends up with no controls, and its messages do nothing
// outside a learn.
void ControllerHub::bind(Input& input) {
  input.mapping = mappingForPort(mappings_, input.name);
  input.controls.clear();
  input.takeovers.clear();
  if (!input.mapping) return;
  for (const InputBinding& binding : mappings_[*input.mapping].inputs) {
    input.controls.emplace_back(binding, *inputActionKind(binding.action));
  }
  input.takeovers.resize(input.controls.size());
}

void ControllerHub::bind(Output& output) {
  output.mapping = mappingForPort(mappings_, output.name);
  // Empty entries differ from both on and off, so the next sendStates sends every lamp even when
  // it is not asked for all.
  output.shown.assign(output.mapping ? mappings_[*output.mapping].outputs.size() : 0, std::nullopt);
}

void ControllerHub::setMappings(std::vector<ControllerMapping> mappings) {
  mappings_ = std::move(mappings);
  // The stored indices still refer to the old list until each port is bound again, so this must
  // come before anything is sent.
  for (auto& input : inputs_) bind(*input);
  for (auto& output : outputs_) {
    bind(*output);
    sendStates(*output, true);
  }
}

// Ports are told apart by name alone: one that is still listed keeps its connection and state, and
// a second port with the same name is not opened.
void ControllerHub::refresh() {
  const std::vector<std::string> inputNames = ports_.inputNames();
  const std::set<std::string> inputSet(inputNames.begin(), inputNames.end());
  std::erase_if(inputs_, [&](const auto& input) { return !inputSet.contains(input->name); });
  for (const std::string& name : inputNames) {
    if (std::any_of(inputs_.begin(), inputs_.end(),
                    [&](const auto& input) { return input->name == name; })) {
      continue;
    }
    auto input = std::make_unique<Input>();
    input->name = name;
    input->queue = std::make_shared<MidiQueue>();
    // The receiver holds the queue, not the hub: it may run on the port's thread until the port
    // is closed.
    input->port =
        ports_.openInput(name, [queue = input->queue](const std::uint8_t* bytes, std::size_t size) {
          queue->push(bytes, size);
        });
    // A port that fails to open is not stored, so the next refresh tries it again.
    if (!input->port) continue;
    bind(*input);
    inputs_.push_back(std::move(input));
  }

  const std::vector<std::string> outputNames = ports_.outputNames();
  const std::set<std::string> outputSet(outputNames.begin(), outputNames.end());
  std::erase_if(outputs_, [&](const auto& output) { return !outputSet.contains(output->name); });
  for (const std::string& name : outputNames) {
    if (std::any_of(outputs_.begin(), outputs_.end(),
                    [&](const auto& output) { return output->name == name; })) {
      continue;
    }
    auto output = std::make_unique<Output>();
    output->name = name;
    output->port = ports_.openOutput(name);
    if (!output->port) continue;
    bind(*output);
    // An output that cannot take its first states is dropped here and gets another try at the next
    // refresh.
    if (sendStates(*output, true)) outputs_.push_back(std::move(output));
  }
  updateTimer();
}

void ControllerHub::updateTimer() { pollTimer_.SetEnabled(!inputs_.empty() || !outputs_.empty()); }

void ControllerHub::poll() {
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    Input& input = *inputs_[i];
    std::vector<std::uint8_t> bytes;
    const bool lost = input.queue->take(bytes);
    std::vector<MidiMessage> messages;
    input.parser.feed(bytes.data(), bytes.size(), messages);
    // The reset follows the parsing, so messages completed by the surviving bytes still run, while
    // an unfinished one is not joined to the next batch.
    if (lost) input.parser.reset();
    for (const MidiMessage& message : messages) {
      // An action may open a box whose event loop polls again, or change the mappings: the
      // input is looked up afresh for each message.
      if (i >= inputs_.size() || inputs_[i].get() != &input) return;
      // Tested for each message: once one completes the learn, the rest of the same batch runs as
      // ordinary actions.
      if (learnAction_) {
        learnFrom(input, message);
      } else {
        run(input, message);
      }
    }
  }
  std::erase_if(outputs_, [this](const auto& output) { return !sendStates(*output, false); });
  updateTimer();
}

// The loop goes on after a match, so one message can drive several bindings.
void ControllerHub::run(Input& input, const MidiMessage& message) {
  for (std::size_t c = 0; c < input.controls.size(); ++c) {
    ControlInput& control = input.controls[c];
    if (!matches(control.binding(), message)) continue;
    const std::optional<ControlEvent> event = control.read(message);
    if (!event) continue;
    // Copied, because the target's call may rebind the port and destroy the control that owns the
    // string.
    const std::string action = control.binding().action;
    if (std::holds_alternative<Press>(*event)) {
      target_.press(action);
    } else if (const Steps* steps = std::get_if<Steps>(&*event)) {
      target_.move(action, steps->count);
    } else {
      const double fraction = std::get<Position>(*event).fraction;
      const std::optional<double> current = target_.value(action);
      if (!current) continue;
      if (control.binding().softTakeover) {
        SoftTakeover& takeover = input.takeovers[c];
        if (!takeover.accept(fraction, *current)) continue;
        target_.setValue(action, fraction);
        // Reads the value back, since the target may store something slightly different from what
        // was set. Remembering the raw fraction would then look like a move by the console and
        // release the knob at its next message.
        takeover.taken(target_.value(action).value_or(fraction));
      } else {
        target_.setValue(action, fraction);
      }
    }
    // The action may have rebound the port's controls.
    if (c >= input.controls.size()) return;
  }
}

namespace {

// The encoding a relative action learns from the first value its control sent: values near 64
// come from an encoder counted from 64, values near 0 or 127 from a two's complement one.
Encoding learnedEncoding(ActionKind kind, const MidiMessage& message) {
  // A control change of 65 learns the offset encoding, 1 or 127 the signed one, and 30 falls
  // between the bands and stays absolute.
  if (kind != ActionKind::Relative || message.kind() != 0xB0) return Encoding::Absolute;
  const int value = message.data2;
  if (value >= 48 && value <= 80) return Encoding::RelativeOffset;
  if (value <= 16 || value >= 112) return Encoding::RelativeSigned;
  return Encoding::Absolute;
}

}  // namespace

void ControllerHub::learnFrom(Input& input, const MidiMessage& message) {
  const int kind = message.kind();
  // Other messages, such as the release of a note, leave the learn waiting.
  if (kind != 0x90 && kind != 0xB0 && kind != 0xE0) return;
  const std::string action = *learnAction_;
  const ActionKind actionKind = *inputActionKind(action);
  InputBinding binding;
  binding.status = message.status;
  // A pitch bend has no control number, and matches ignores this field for it.
  binding.data1 = kind == 0xE0 ? 0 : message.data1;
  binding.action = action;
  binding.encoding = learnedEncoding(actionKind, message);
  binding.softTakeover = actionKind == ActionKind::Continuous && kind == 0xB0;
  if (!input.mapping) {
    ControllerMapping mapping;
    mapping.name = input.name;
    mapping.port = input.name;
    mappings_.push_back(std::move(mapping));
  }
  // Without a mapping of its own, the port uses the one just appended, which is the last in the
  // list.
  const std::size_t index = input.mapping.value_or(mappings_.size() - 1);
  ControllerMapping& mapping = mappings_[index];
  // The control now does this action only, and the action is done by this control only.
  std::erase_if(mapping.inputs, [&](const InputBinding& old) {
    return old.action == action || matches(old, message);
  });
  mapping.inputs.push_back(binding);
  learnAction_.reset();
  // The callback is moved out and the learn state cleared before it is called, so it can start
  // another learn without that being wiped afterwards.
  auto learned = std::move(learned_);
  learned_ = nullptr;
  // Every port is bound again, not just this one, because a new mapping may also suit others, such
  // as the output of the same device. The outputs' shown states are emptied too, so the next poll
  // resends their lamps.
  for (auto& each : inputs_) bind(*each);
  for (auto& each : outputs_) bind(*each);
  if (learned) learned(mappings_[index]);
}

// A second call before any control is moved replaces the pending action and its callback.
void ControllerHub::learn(const std::string& action,
                          std::function<void(ControllerMapping&)> learned) {
  learnAction_ = action;
  learned_ = std::move(learned);
}

void ControllerHub::cancelLearn() {
  learnAction_.reset();
  learned_ = nullptr;
}

bool ControllerHub::sendStates(Output& output, bool all) {
  // A port without a mapping has nothing to send but counts as present, so poll keeps it.
  if (!output.mapping) return true;
  const std::vector<OutputBinding>& bindings = mappings_[*output.mapping].outputs;
  for (std::size_t i = 0; i < bindings.size() && i < output.shown.size(); ++i) {
    const OutputBinding& binding = bindings[i];
    const bool on = target_.state(binding.action);
    if (!all && output.shown[i] == on) continue;
    if (!output.port->send({binding.status, binding.data1, on ? binding.on : binding.off})) {
      return false;
    }
    // Recorded only after a successful send, so a state that did not go out still counts as
    // unsent.
    output.shown[i] = on;
  }
  return true;
}

// The mapping pointers lead into the hub's own list, so they hold only until the mappings are
// replaced or a learn adds one.
std::vector<ControllerHub::OpenPort> ControllerHub::openPorts() const {
  std::vector<OpenPort> ports;
  for (const auto& input : inputs_) {
    ports.push_back({input->name, true, input->mapping ? &mappings_[*input->mapping] : nullptr});
  }
  for (const auto& output : outputs_) {
    ports.push_back(
        {output->name, false, output->mapping ? &mappings_[*output->mapping] : nullptr});
  }
  return ports;
}

}  // namespace turnova
