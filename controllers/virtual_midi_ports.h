#pragma once

#include <map>
#include <string>
#include <vector>

#include "controllers/midi_ports.h"

namespace turnova {

// MIDI ports for tests: controllers plugged in and pulled out at will, whose inputs play the
// bytes a test gives and whose outputs keep every message the console sent them.
class VirtualMidiPorts : public MidiPorts {
 public:
  // A controller with an input and an output port of this name.
  void plug(const std::string& name);
  void unplug(const std::string& name);
  // The controller sends `bytes`, as its port's input thread would hand them over.
  void play(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Every message sent to the controller's output, in order, across its openings.
  const std::vector<std::vector<std::uint8_t>>& sent(const std::string& name) const;
  // How many times the controller's input port was opened.
  int inputOpenings(const std::string& name) const;
  bool inputOpen(const std::string& name) const;

  std::vector<std::string> inputNames() override;
  std::vector<std::string> outputNames() override;
  std::unique_ptr<MidiInputPort> openInput(const std::string& name, Receiver receiver) override;
  std::unique_ptr<MidiOutputPort> openOutput(const std::string& name) override;

 private:
  struct Controller {
    bool plugged = false;
    int inputOpenings = 0;
    // The receivers of its open input ports, by opening.
    std::map<int, Receiver> receivers;
    std::vector<std::vector<std::uint8_t>> sent;
  };
  class Input;
  class Output;
  std::map<std::string, Controller> controllers_;
};

}  // namespace turnova
