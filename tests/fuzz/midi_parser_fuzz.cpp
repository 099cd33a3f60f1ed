// Fuzz target of the MIDI message parser: any bytes, fed whole and split at every place the
// input's first byte names.
//
// What must hold: every message is a channel message with 7-bit data; a second byte for the
// one-byte kinds is 0; splitting the bytes across deliveries gives the same messages.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "controllers/midi_message.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = data[0] % size;
  turnova::MidiParser whole;
  std::vector<turnova::MidiMessage> wholeMessages;
  whole.feed(data + 1, size - 1, wholeMessages);
  for (const turnova::MidiMessage& message : wholeMessages) {
    Require(message.status >= 0x80 && message.status < 0xF0);
    Require(message.data1 < 0x80 && message.data2 < 0x80);
    if (message.kind() == 0xC0 || message.kind() == 0xD0) Require(message.data2 == 0);
    if (message.kind() == 0x90) Require(message.data2 != 0);
  }
  turnova::MidiParser split;
  std::vector<turnova::MidiMessage> splitMessages;
  split.feed(data + 1, cut, splitMessages);
  split.feed(data + 1 + cut, size - 1 - cut, splitMessages);
  Require(splitMessages == wholeMessages);
  return 0;
}
