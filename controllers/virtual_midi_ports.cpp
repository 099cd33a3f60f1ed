/*
 * Acts as a MIDI system held in memory, so that code using MidiPorts can run without devices. The
 * port objects and the plug, unplug and play calls all work on one table of controllers by name:
 * play hands bytes to the open inputs' receivers, and an output's send adds to the record that
 * sent returns. A controller must be plugged before a port of it opens. Port objects refer back to
 * this table, so they must be destroyed before it.
 */
#include "controllers/virtual_midi_ports.h"

namespace turnova {

class VirtualMidiPorts::Input : public MidiInputPort {
 public:
  Input(VirtualMidiPorts& ports, std::string name, int opening)
      : ports_(ports), name_(std::move(name)), opening_(opening) {}
  // Removes only this opening's receiver, so other inputs open on the same name go on receiving.
  // After an unplug there is nothing left to remove.
  ~Input() override { ports_.controllers_[name_].receivers.erase(opening_); }

 private:
  VirtualMidiPorts& ports_;
  std::string name_;
  int opening_;
};

class VirtualMidiPorts::Output : public MidiOutputPort {
 public:
  Output(VirtualMidiPorts& ports, std::string name) : ports_(ports), name_(std::move(name)) {}
  bool send(const std::vector<std::uint8_t>& message) override {
    // Looked up at each send, so a port held through an unplug fails from then on, and works again
    // once the name is plugged back in.
    Controller& controller = ports_.controllers_[name_];
    if (!controller.plugged) return false;
    controller.sent.push_back(message);
    return true;
  }

 private:
  VirtualMidiPorts& ports_;
  std::string name_;
};

// The entry is reused on a second plug, so the sent messages and the count of openings carry on.
// Inputs from before the unplug stay silent and must be opened anew.
void VirtualMidiPorts::plug(const std::string& name) { controllers_[name].plugged = true; }

void VirtualMidiPorts::unplug(const std::string& name) {
  Controller& controller = controllers_[name];
  controller.plugged = false;
  // A pulled-out device's port delivers nothing more, though the console still holds it.
  controller.receivers.clear();
}

void VirtualMidiPorts::play(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // The receivers run on the caller's thread and are done when play returns. None may close its
  // own port here, as that would erase the entry the loop stands on.
  for (auto& [opening, receiver] : controllers_[name].receivers)
    receiver(bytes.data(), bytes.size());
}

const std::vector<std::vector<std::uint8_t>>& VirtualMidiPorts::sent(
    const std::string& name) const {
  // Static, so the reference returned for an unknown name stays valid after the call.
  static const std::vector<std::vector<std::uint8_t>> none;
  const auto found = controllers_.find(name);
  return found == controllers_.end() ? none : found->second.sent;
}

// Counts every successful opening so far, closed ones included; a test can tell a reopening from a
// port that stayed open.
int VirtualMidiPorts::inputOpenings(const std::string& name) const {
  const auto found = controllers_.find(name);
  return found == controllers_.end() ? 0 : found->second.inputOpenings;
}

bool VirtualMidiPorts::inputOpen(const std::string& name) const {
  const auto found = controllers_.find(name);
  // False after an unplug even while the input object is still held.
  return found != controllers_.end() && !found->second.receivers.empty();
}

std::vector<std::string> VirtualMidiPorts::inputNames() {
  std::vector<std::string> names;
  for (const auto& [name, controller] : controllers_) {
    if (controller.plugged) names.push_back(name);
  }
  return names;
}

// A controller is one device with both directions, so the same names serve as outputs.
std::vector<std::string> VirtualMidiPorts::outputNames() { return inputNames(); }

std::unique_ptr<MidiInputPort> VirtualMidiPorts::openInput(const std::string& name,
                                                           Receiver receiver) {
  Controller& controller = controllers_[name];
  if (!controller.plugged) return nullptr;
  // Numbers are not reused. If opening 1 is unplugged and the name is plugged and opened again as
  // 2, destroying the first input erases key 1 and leaves the new receiver in place.
  const int opening = ++controller.inputOpenings;
  controller.receivers[opening] = std::move(receiver);
  return std::make_unique<Input>(*this, name, opening);
}

std::unique_ptr<MidiOutputPort> VirtualMidiPorts::openOutput(const std::string& name) {
  if (!controllers_[name].plugged) return nullptr;
  return std::make_unique<Output>(*this, name);
}

}  // namespace turnova
