#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace turnova {

// An open input port; it stops receiving when destroyed.
class MidiInputPort {
 public:
  virtual ~MidiInputPort() = default;
};

class MidiOutputPort {
 public:
  virtual ~MidiOutputPort() = default;
  // False when the message could not be sent (the port went away).
  virtual bool send(const std::vector<std::uint8_t>& message) = 0;
};

// The system's MIDI ports: RtMidi in the program, a virtual set in tests.
class MidiPorts {
 public:
  // Receives the bytes of one or more messages. It may run on any thread, and only queues them.
  using Receiver = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

  virtual ~MidiPorts() = default;
  virtual std::vector<std::string> inputNames() = 0;
  virtual std::vector<std::string> outputNames() = 0;
  // Nothing when the port is gone or cannot be opened.
  virtual std::unique_ptr<MidiInputPort> openInput(const std::string& name, Receiver receiver) = 0;
  virtual std::unique_ptr<MidiOutputPort> openOutput(const std::string& name) = 0;
};

}  // namespace turnova
