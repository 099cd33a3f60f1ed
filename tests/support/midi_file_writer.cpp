/*
 * Collects timed events per track and turns them into the bytes of a MIDI file. Tempo and metre go
 * to the first track, while notes and programs go to the newest one, so NewTrack must come before
 * them to keep them apart. Nothing is ordered until Bytes, which sorts a copy of each track and
 * writes the events with the time since the one before.
 */
#include "tests/support/midi_file_writer.h"

#include <algorithm>
#include <cmath>

namespace turnova {

namespace {

// Writes seven bits to a byte, highest group first, with the top bit set on all bytes but the
// last. 480 splits into 3 and 0x60 and becomes 83 60; zero still gives one byte. Five bytes hold
// any 32-bit value.
void PutVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[5];
  int count = 0;
  do {
    bytes[count++] = value & 0x7f;
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(bytes[--count] | 0x80);
  out.push_back(bytes[0]);
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back((value >> (8 * i)) & 0xff);
}

}  // namespace

void MidiFileWriter::Add(std::int64_t tick, int order, std::vector<std::uint8_t> data) {
  tracks_.back().push_back({tick, order, std::move(data)});
}

void MidiFileWriter::Tempo(std::int64_t tick, double bpm) {
  // The file stores a tempo as whole microseconds per quarter in three bytes: 120 BPM is 500000,
  // written 07 a1 20.
  auto microsPerQuarter = static_cast<std::uint32_t>(std::lround(60e6 / bpm));
  tracks_.front().push_back({tick,
                             1,
                             {0xff, 0x51, 0x03, static_cast<std::uint8_t>(microsPerQuarter >> 16),
                              static_cast<std::uint8_t>(microsPerQuarter >> 8),
                              static_cast<std::uint8_t>(microsPerQuarter)}});
}

void MidiFileWriter::TimeSignature(std::int64_t tick, int beats) {
  // Denominator 2^2 (quarters), 24 clocks to the metronome click, 8 thirty-seconds a quarter.
  tracks_.front().push_back(
      {tick, 1, {0xff, 0x58, 0x04, static_cast<std::uint8_t>(beats), 0x02, 0x18, 0x08}});
}

void MidiFileWriter::NewTrack() { tracks_.emplace_back(); }

void MidiFileWriter::Program(std::int64_t tick, int channel, int program) {
  Add(tick, 1,
      {static_cast<std::uint8_t>(0xc0 | channel), static_cast<std::uint8_t>(program & 0x7f)});
}

void MidiFileWriter::Note(std::int64_t tick, std::int64_t length, int channel, int key,
                          int velocity) {
  auto status = static_cast<std::uint8_t>(channel);
  auto note = static_cast<std::uint8_t>(key & 0x7f);
  // Order 2 puts the note-on behind a program change (1) at the same tick, so the note sounds with
  // the new program.
  Add(tick, 2,
      {static_cast<std::uint8_t>(0x90 | status), note, static_cast<std::uint8_t>(velocity)});
  // Order 0 lets a repeated key end before it starts again at the same tick; otherwise the old
  // note's end would silence the new one.
  Add(tick + length, 0, {static_cast<std::uint8_t>(0x80 | status), note, 0});
}

std::vector<std::uint8_t> MidiFileWriter::Bytes() const {
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
  PutBigEndian(out, 6, 4);
  PutBigEndian(out, 1, 2);
  PutBigEndian(out, static_cast<std::uint32_t>(tracks_.size()), 2);
  PutBigEndian(out, static_cast<std::uint32_t>(ticksPerQuarter_), 2);
  // Copied so that sorting leaves the writer unchanged and Bytes can be called again.
  for (auto events : tracks_) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      return a.Tick != b.Tick ? a.Tick < b.Tick : a.Order < b.Order;
    });
    std::vector<std::uint8_t> body;
    std::int64_t last = 0;
    for (const Event& event : events) {
      PutVariableLength(body, static_cast<std::uint32_t>(event.Tick - last));
      body.insert(body.end(), event.Data.begin(), event.Data.end());
      last = event.Tick;
    }
    // With no end set, or one before the last event, the track ends right at that event.
    PutVariableLength(body, static_cast<std::uint32_t>(std::max<std::int64_t>(end_ - last, 0)));
    body.insert(body.end(), {0xff, 0x2f, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

}  // namespace turnova
