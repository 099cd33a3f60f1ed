#include "controllers/rtmidi_ports.h"

#include <RtMidi.h>

namespace turnova {

namespace {

constexpr const char* kClientName = "Sorvelo Turnova";

// RtMidi reports its errors to this instead of printing them; each call that fails says so
// through its result.
void quietErrors(RtMidiError::Type, const std::string&, void*) {}

template <typename Port>
std::unique_ptr<Port> makePort() {
  try {
    auto port = std::make_unique<Port>(RtMidi::UNSPECIFIED, kClientName);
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
      if (!name.empty()) names.push_back(std::move(name));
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

RtMidiPorts::RtMidiPorts()
    : inputLister_(makePort<RtMidiIn>()), outputLister_(makePort<RtMidiOut>()) {}

RtMidiPorts::~RtMidiPorts() = default;

std::vector<std::string> RtMidiPorts::inputNames() { return namesOf(inputLister_.get()); }

std::vector<std::string> RtMidiPorts::outputNames() { return namesOf(outputLister_.get()); }

std::unique_ptr<MidiInputPort> RtMidiPorts::openInput(const std::string& name, Receiver receiver) {
  std::unique_ptr<RtMidiIn> port = makePort<RtMidiIn>();
  if (!port || !openNamed(*port, name)) return nullptr;
  auto input = std::make_unique<RtInput>(std::move(port), std::move(receiver));
  if (!input->start()) return nullptr;
  return input;
}

std::unique_ptr<MidiOutputPort> RtMidiPorts::openOutput(const std::string& name) {
  std::unique_ptr<RtMidiOut> port = makePort<RtMidiOut>();
  if (!port || !openNamed(*port, name)) return nullptr;
  return std::make_unique<RtOutput>(std::move(port));
}

}  // namespace turnova
