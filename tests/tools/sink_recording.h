#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/tool_process.h"

namespace turnova::test {

// parec recording a null sink's monitor (the test daemon's own sink unless another is named) as
// raw 16-bit stereo into a file until stopped.
class MonitorRecording {
 public:
  explicit MonitorRecording(const std::string& path, const std::string& sink = "turnova_test");
  ~MonitorRecording() { Stop(); }
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;

  bool started() const { return pid_ > 0; }

  // Ends the recording; returns the samples, left and right interleaved.
  std::vector<std::int16_t> Stop();
  // The samples recorded so far, the recording going on.
  std::vector<std::int16_t> Peek() const;

 private:
  std::string path_;
  pid_t pid_ = -1;
};

// A null sink of the test's own in the private daemon, loaded for as long as it lives or until
// Remove (and again by Add), as a sound card plugged in and pulled out.
class NullSink {
 public:
  explicit NullSink(std::string name);
  ~NullSink() { Remove(); }
  NullSink(const NullSink&) = delete;
  NullSink& operator=(const NullSink&) = delete;

  void Add();
  void Remove();
  bool loaded() const { return !module_.empty(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string module_;
};

// What a tool run played into the sink, recorded from half a second before it started to
// 300 ms after it ended.
struct RecordedRun {
  ToolRun run;
  std::vector<std::int16_t> heard;
};
RecordedRun RecordToolRun(const std::vector<std::string>& args);

// Writes a 44100 Hz 16-bit stereo WAV: `leadMs` of silence (the sink's monitor gives nothing
// until a stream plays into the sink, and that takes a moment to start), then `toneMs` of a sine
// of `hz` peaking at `peak`.
void WriteLeadInTone(const std::string& path, int leadMs, int toneMs, double hz, int peak);

// A tone found in 44100 Hz 16-bit stereo samples: the span between the first and the last
// sample of the left channel above `threshold`, its pitch from the rising zero crossings in
// that span, the loudest left sample, and the longest run of near-silence inside the span (a
// sine of a few hundred hertz at that level is near zero for a sample or two at a time).
struct HeardTone {
  double toneMs = 0;
  double pitchHz = 0;
  int peak = 0;
  double longestGapMs = 0;
};
HeardTone MeasureTone(const std::vector<std::int16_t>& heard, int threshold);

}  // namespace turnova::test
