#pragma once

#include <cstdint>
#include <optional>

namespace turnova {

// Tells, from an output stream's callbacks, when its device ran dry. The start of a stream
// counts like any other time: what a device loses in its first periods is lost all the same.
//
// Where the host says how much sound its device still holds ahead of a callback's frames, the
// device ran dry when it held none although sound had been handed to it. A host that says
// nothing is followed by the time gone by: the device holds the silence the host primed it with
// at the start, then what each callback hands it, less the time between callbacks; a start-up
// burst, which fills it beyond the buffer the host reports, is credited. Audio thread only.
class UnderrunCount {
 public:
  // A stream started at `startMs` whose device holds `bufferMs` of sound as the host reports.
  UnderrunCount(std::int64_t startMs, std::int64_t bufferMs);

  // A callback at `nowMs` handing the device `frames` frames at `rate` Hz; `queuedMs` what the
  // host says its device still held then, if it says; `underflow` when the host reported that
  // the device ran dry. True when it has run dry since it last held sound.
  bool Callback(std::int64_t nowMs, std::uint64_t frames, std::uint32_t rate,
                std::optional<double> queuedMs, bool underflow);

 private:
  bool RanDryByTime(std::int64_t nowMs, std::uint64_t frames, std::uint32_t rate);

  const std::int64_t startMs_;
  const double bufferMs_;
  std::int64_t lastMs_;
  // Whether a callback has handed the device sound yet, and whether it was found dry since it
  // last held sound.
  bool handed_ = false;
  bool dry_ = false;
  // Milliseconds of sound the device holds after the last callback, and the most it holds: the
  // host's buffer, or what a start-up burst put in.
  double heldMs_;
  double capacityMs_;
};

}  // namespace turnova
