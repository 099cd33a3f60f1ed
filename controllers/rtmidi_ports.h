#pragma once

#include <memory>

#include "controllers/midi_ports.h"

class RtMidiIn;
class RtMidiOut;

namespace turnova {

// The system's MIDI ports through RtMidi (the ALSA sequencer, or JACK when only it has ports).
class RtMidiPorts : public MidiPorts {
 public:
  RtMidiPorts();
  ~RtMidiPorts() override;

  std::vector<std::string> inputNames() override;
  std::vector<std::string> outputNames() override;
  std::unique_ptr<MidiInputPort> openInput(const std::string& name, Receiver receiver) override;
  std::unique_ptr<MidiOutputPort> openOutput(const std::string& name) override;

 private:
  // Kept open for listing the ports, which otherwise costs a sequencer client per look.
  std::unique_ptr<RtMidiIn> inputLister_;
  std::unique_ptr<RtMidiOut> outputLister_;
};

}  // namespace turnova
