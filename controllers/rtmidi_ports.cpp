#include "controllers/rtmidi_ports.h"

#include <RtMidi.h>

#include <iostream>
#include <set>
#include <sstream>

#include "engine/quiet_sound_libraries.h"

namespace turnova {

namespace {

constexpr const char* kClientName = "Sorvelo Turnova";

// RtMidi reports its errors to this instead of printing them; each call that fails says so
// through its result.
void quietErrors(RtMidiError::Type, const std::string&, void*) {}

// RtMidi prints a system that does not answer on std::cerr while it starts, before an error
// printer can be set; the console says nothing of a MIDI system that is not there.
class QuietCerr {
 public:
  QuietCerr() : saved_(std::cerr.rdbuf(discarded_.rdbuf())) {}
  ~QuietCerr() { std::cerr.rdbuf(saved_); }

 private:
  std::ostringstream discarded_;
  std::streambuf* saved_;
};

template <typename Port>
std::unique_ptr<Port> makePort(RtMidi::Api api) {
  QuietSoundLibraries();
  const QuietCerr quiet;
  try {
    auto port = std::make_unique<Port>(api, kClientName);
    port->setErrorCallback(quietErrors, nullptr);
    return port;
  } catch (const RtMidiError&) {
    return nullptr;
  }
}

template <typename Port>
std::vector<std::string> namesOf(Port* port) {
  std::vector<std::string> names;
  if (!port) return names;
  try {
    const unsigned int count = port->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      std::string name = port->getPortName(i);
      // The console's own ports (JACK lists them too; a second client of the name gets a
      // number after it): an output opened as an input would hear the console's lamps.
      if (!name.empty() && !name.starts_with(kClientName)) names.push_back(std::move(name));
    }
  } catch (const RtMidiError&) {
  }
  return names;
}

// Opens the port of `port`'s API named `name`; false when there is none now.
template <typename Port>
bool openNamed(Port& port, const std::string& name) {
  try {
    const unsigned int count = port.getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      if (port.getPortName(i) != name) continue;
      port.openPort(i, "Turnova");
      return port.isPortOpen();
    }
  } catch (const RtMidiError&) {
  }
  return false;
}

class RtInput : public MidiInputPort {
 public:
  RtInput(std::unique_ptr<RtMidiIn> port, MidiPorts::Receiver receiver)
      : port_(std::move(port)), receiver_(std::move(receiver)) {}
  ~RtInput() override {
    try {
      port_->cancelCallback();
      port_->closePort();
    } catch (const RtMidiError&) {
    }
  }
  bool start() {
    try {
      port_->setCallback(&RtInput::received, this);
      // System exclusive, timing and active sensing are dropped before they are queued.
      port_->ignoreTypes(true, true, true);
      return true;
    } catch (const RtMidiError&) {
      return false;
    }
  }

 private:
  // On RtMidi's input thread.
  static void received(double, std::vector<unsigned char>* message, void* self) {
    if (!message || message->empty()) return;
    static_cast<RtInput*>(self)->receiver_(message->data(), message->size());
  }

  std::unique_ptr<RtMidiIn> port_;
  MidiPorts::Receiver receiver_;
};

class RtOutput : public MidiOutputPort {
 public:
  explicit RtOutput(std::unique_ptr<RtMidiOut> port) : port_(std::move(port)) {}
  ~RtOutput() override {
    try {
      port_->closePort();
    } catch (const RtMidiError&) {
    }
  }
  bool send(const std::vector<std::uint8_t>& message) override {
    try {
      port_->sendMessage(message.data(), message.size());
      return true;
    } catch (const RtMidiError&) {
      return false;
    }
  }

 private:
  std::unique_ptr<RtMidiOut> port_;
};

}  // namespace

RtMidiPorts::RtMidiPorts() {
  for (const RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
    System system{api, makePort<RtMidiIn>(api), makePort<RtMidiOut>(api)};
    if (system.inputs || system.outputs) systems_.push_back(std::move(system));
  }
}

RtMidiPorts::~RtMidiPorts() = default;

namespace {

// Each name once, in the order the systems list them.
template <typename Names>
std::vector<std::string> joined(const Names& lists) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& list : lists) {
    for (const std::string& name : list) {
      if (seen.insert(name).second) names.push_back(name);
    }
  }
  return names;
}

}  // namespace

std::vector<std::string> RtMidiPorts::inputNames() {
  std::vector<std::vector<std::string>> lists;
  for (const System& system : systems_) lists.push_back(namesOf(system.inputs.get()));
  return joined(lists);
}

std::vector<std::string> RtMidiPorts::outputNames() {
  std::vector<std::vector<std::string>> lists;
  for (const System& system : systems_) lists.push_back(namesOf(system.outputs.get()));
  return joined(lists);
}

std::unique_ptr<MidiInputPort> RtMidiPorts::openInput(const std::string& name, Receiver receiver) {
  for (const System& system : systems_) {
    std::unique_ptr<RtMidiIn> port = makePort<RtMidiIn>(static_cast<RtMidi::Api>(system.api));
    if (!port || !openNamed(*port, name)) continue;
    auto input = std::make_unique<RtInput>(std::move(port), receiver);
    if (input->start()) return input;
  }
  return nullptr;
}

std::unique_ptr<MidiOutputPort> RtMidiPorts::openOutput(const std::string& name) {
  for (const System& system : systems_) {
    std::unique_ptr<RtMidiOut> port = makePort<RtMidiOut>(static_cast<RtMidi::Api>(system.api));
    if (port && openNamed(*port, name)) return std::make_unique<RtOutput>(std::move(port));
  }
  return nullptr;
}

}  // namespace turnova
