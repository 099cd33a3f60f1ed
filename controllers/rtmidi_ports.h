#pragma once

#include <memory>

#include "controllers/midi_ports.h"

class RtMidiIn;
class RtMidiOut;

namespace turnova {

// The system's MIDI ports through RtMidi: the ALSA sequencer's and JACK's, whichever of them
// runs. A port both list is opened through the ALSA sequencer.
class RtMidiPorts : public MidiPorts {
 public:
  RtMidiPorts();
  ~RtMidiPorts() override;

  std::vector<std::string> inputNames() override;
  std::vector<std::string> outputNames() override;
  std::unique_ptr<MidiInputPort> openInput(const std::string& name, Receiver receiver) override;
  std::unique_ptr<MidiOutputPort> openOutput(const std::string& name) override;

 private:
  // One system's listers, kept open: each look would otherwise cost a client of its own.
  struct System {
    int api;
    std::unique_ptr<RtMidiIn> inputs;
    std::unique_ptr<RtMidiOut> outputs;
  };
  std::vector<System> systems_;
};

}  // namespace turnova
