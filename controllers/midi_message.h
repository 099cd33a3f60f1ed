#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace turnova {

// One channel message: note off/on, polyphonic pressure, control change, program change,
// channel pressure or pitch bend. A note on with velocity 0 comes out as the note off it means.
struct MidiMessage {
  std::uint8_t status = 0;  // 0x80..0xEF: the kind in the high nibble, the channel in the low
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;  // 0 for the kinds with one data byte

  std::uint8_t kind() const { return status & 0xF0; }
  bool operator==(const MidiMessage&) const = default;
};

// Turns the bytes of one port, as they come, into channel messages. It keeps running status,
// lets real-time bytes through the middle of a message without breaking it, drops a message cut
// short by the next status byte, and skips system-exclusive data without keeping any of it, so a
// flood of it costs no memory.
class MidiParser {
 public:
  void feed(const std::uint8_t* bytes, std::size_t size, std::vector<MidiMessage>& out);
  // Forgets the message under way and the running status, as after bytes were lost.
  void reset();

 private:
  enum class Mode { Idle, Channel, Skipping };
  Mode mode_ = Mode::Idle;
  std::uint8_t status_ = 0;
  std::uint8_t data_[2] = {0, 0};
  std::size_t count_ = 0;
};

}  // namespace turnova
