/*
 * Captures what a PulseAudio sink plays and measures it. RecordToolRun starts a MonitorRecording,
 * whose parec child writes the sink's monitor to a file, runs the tool, then stops the child and
 * reads the file back as samples. MeasureTone turns such samples into length, pitch, peak and
 * gaps, and WriteLeadInTone makes a tone to play. NullSink loads and unloads sinks of its own
 * through pactl.
 */
#include "tests/tools/sink_recording.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/soundcard/test_sink.h"

extern char** environ;

namespace turnova::test {

MonitorRecording::MonitorRecording(const std::string& path, const std::string& sink) : path_(path) {
  std::vector<std::string> args = {"parec",          "--device=" + sink + ".monitor",
                                   "--format=s16le", "--rate=44100",
                                   "--channels=2",   "--latency-msec=10",
                                   "--raw"};
  // The pointers lead into `args`, which must stay unchanged until the spawn; the null ends the
  // list.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is parec's standard output, so the raw samples land in the file, emptied first.
  posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

std::vector<std::int16_t> MonitorRecording::Stop() {
  if (pid_ > 0) {
    // Waiting for the child to end means the file is complete when read. Clearing `pid_` lets the
    // destructor call Stop again without signalling anything.
    kill(pid_, SIGINT);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  return Peek();
}

std::vector<std::int16_t> MonitorRecording::Peek() const {
  const std::vector<std::uint8_t> bytes = ReadBytes(path_);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Low byte first: C0 E0 gives 0xE0C0, which as a signed sample is -8000. An odd last byte,
    // possible while parec is still writing, is dropped.
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

NullSink::NullSink(std::string name) : name_(std::move(name)) { Add(); }

void NullSink::Add() {
  // pactl prints the new module's index, which Remove needs; with no output `module_` stays empty
  // and loaded() is false.
  module_ = CommandOutput("pactl load-module module-null-sink sink_name=" + name_ +
                          " rate=44100 2>/dev/null");
  while (!module_.empty() && module_.back() == '\n') module_.pop_back();
}

void NullSink::Remove() {
  if (module_.empty()) return;
  CommandOutput("pactl unload-module " + module_);
  module_.clear();
}

RecordedRun RecordToolRun(const std::vector<std::string>& args) {
  TempDir dir;
  MonitorRecording recording(dir.File("heard.raw"));
  if (!recording.started()) throw std::runtime_error("parec is needed");
  // Let the recording connect before the stream starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  RecordedRun recorded;
  recorded.run = RunTool(args);
  // Sound still on its way through the monitor gets time to reach the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorded.heard = recording.Stop();
  return recorded;
}

void WriteLeadInTone(const std::string& path, int leadMs, int toneMs, double hz, int peak) {
  constexpr std::uint32_t kRate = 44100;
  // Zeroed samples, two per frame: 300 ms is 13230 frames, 26460 samples.
  std::vector<std::int16_t> samples(kRate * static_cast<std::uint32_t>(leadMs) / 1000 * 2);
  const std::vector<std::int16_t> tone =
      SineFrames(hz, kRate, kRate * static_cast<std::uint32_t>(toneMs) / 1000, 2, peak / 32767.0);
  samples.insert(samples.end(), tone.begin(), tone.end());
  WriteWaveFile(path, PcmFormat(kRate, 2, 16), samples.data(), samples.size() * 2);
}

HeardTone MeasureTone(const std::vector<std::int16_t>& heard, int threshold) {
  constexpr double kRate = 44100;
  HeardTone result;
  // Starting values that leave `first` >= `last` when nothing is above the threshold; the early
  // return then also avoids dividing by a zero length.
  std::size_t first = heard.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < heard.size(); i += 2) {
    const int level = std::abs(heard[i]);
    result.peak = std::max(result.peak, level);
    if (level > threshold) {
      first = std::min(first, i / 2);
      last = i / 2;
    }
  }
  if (first >= last) return result;
  result.toneMs = static_cast<double>(last - first) * 1000.0 / kRate;
  int crossings = 0;
  std::size_t quiet = 0;
  std::size_t longestQuiet = 0;
  for (std::size_t frame = first + 1; frame <= last; ++frame) {
    if (heard[2 * (frame - 1)] < 0 && heard[2 * frame] >= 0) ++crossings;
    // With a threshold of 2000, left samples under 125 count as quiet, and one louder sample
    // starts the run again.
    quiet = std::abs(heard[2 * frame]) < threshold / 16 ? quiet + 1 : 0;
    longestQuiet = std::max(longestQuiet, quiet);
  }
  result.longestGapMs = static_cast<double>(longestQuiet) * 1000.0 / kRate;
  // One rising crossing per cycle: 1000 of them in 2000 ms is 500 Hz.
  result.pitchHz = crossings * 1000.0 / result.toneMs;
  return result;
}

}  // namespace turnova::test
