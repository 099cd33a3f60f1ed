#include "controllers/midi_message.h"

namespace turnova {

namespace {

std::size_t dataBytesOf(std::uint8_t status) {
  const std::uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

void MidiParser::reset() {
  mode_ = Mode::Idle;
  status_ = 0;
  count_ = 0;
}

void MidiParser::feed(const std::uint8_t* bytes, std::size_t size, std::vector<MidiMessage>& out) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte >= 0xF8) continue;  // real time: clock, start, stop, active sensing, reset
    if (byte >= 0x80) {
      count_ = 0;
      if (byte < 0xF0) {
        mode_ = Mode::Channel;
        status_ = byte;
      } else {
        // System exclusive and system common messages end running status; their data bytes,
        // and anything up to the next channel status, are skipped.
        mode_ = Mode::Skipping;
        status_ = 0;
      }
      continue;
    }
    if (mode_ != Mode::Channel) continue;
    data_[count_++] = byte;
    if (count_ < dataBytesOf(status_)) continue;
    count_ = 0;
    MidiMessage message{status_, data_[0], dataBytesOf(status_) == 2 ? data_[1] : std::uint8_t{0}};
    if (message.kind() == 0x90 && message.data2 == 0) {
      message.status = static_cast<std::uint8_t>(0x80 | (status_ & 0x0F));
    }
    out.push_back(message);
  }
}

}  // namespace turnova
