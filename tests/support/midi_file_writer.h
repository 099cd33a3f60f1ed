#pragma once

#include <cstdint>
#include <vector>

namespace turnova {

// Builds a Standard MIDI File of format 1: one track of tempo and metre, then one track per
// part. Times are in ticks of `ticksPerQuarter`; events may be added in any order.
class MidiFileWriter {
 public:
  explicit MidiFileWriter(int ticksPerQuarter) : ticksPerQuarter_(ticksPerQuarter) {}

  int TicksPerQuarter() const { return ticksPerQuarter_; }

  // A tempo from `tick` on, in beats (quarter notes) per minute.
  void Tempo(std::int64_t tick, double bpm);
  // The metre from `tick` on: `beats` quarter notes to the bar.
  void TimeSignature(std::int64_t tick, int beats);
  // Opens a new part's track; the notes and programs that follow go into it.
  void NewTrack();
  void Program(std::int64_t tick, int channel, int program);
  // A note of `length` ticks.
  void Note(std::int64_t tick, std::int64_t length, int channel, int key, int velocity);
  // Every track ends at `tick` (later than its last event), so the player stops there.
  void EndAt(std::int64_t tick) { end_ = tick; }

  // The file's bytes.
  std::vector<std::uint8_t> Bytes() const;

 private:
  struct Event {
    std::int64_t Tick;
    // Note-offs sort before note-ons and meta events at the same tick.
    int Order;
    std::vector<std::uint8_t> Data;
  };
  void Add(std::int64_t tick, int order, std::vector<std::uint8_t> data);

  int ticksPerQuarter_;
  std::int64_t end_ = 0;
  // Track 0 holds tempo and metre.
  std::vector<std::vector<Event>> tracks_{1};
};

}  // namespace turnova
