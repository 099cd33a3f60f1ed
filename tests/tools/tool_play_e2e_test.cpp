// turnova-tool play on the real sound system: a tone played into the private PulseAudio null
// sink that `./dev test` starts, recorded back from the sink's monitor and compared. These run
// outside the sanitizers: the sound system's plugins leave allocations LeakSanitizer reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/tools/tool_process.h"

extern char** environ;

namespace turnova {
namespace {

constexpr int kRate = 44100;
constexpr double kToneHz = 440;
constexpr int kLeadMs = 300;
constexpr int kPeak = 16000;

// parec recording the null sink's monitor as raw 16-bit stereo into a file until stopped.
class MonitorRecording {
 public:
  explicit MonitorRecording(const std::string& path) : path_(path) {
    std::vector<std::string> args = {"parec",          "--device=turnova_test.monitor",
                                     "--format=s16le", "--rate=44100",
                                     "--channels=2",   "--latency-msec=10",
                                     "--raw"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~MonitorRecording() { Stop(); }
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;

  bool started() const { return pid_ > 0; }

  // Ends the recording; returns the samples, left and right interleaved.
  std::vector<std::int16_t> Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path_);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

struct Heard {
  double toneMs = 0;
  double pitchHz = 0;
  int peak = 0;
};

bool PulseAvailable() {
  const char* pulse = std::getenv("TURNOVA_TEST_PULSE");
  return pulse != nullptr && std::string(pulse) == "1";
}

// Plays a WAV of silence and then a tone of `toneMs` with turnova-tool play, records the sink's
// monitor meanwhile, and measures the tone that came back.
Heard PlayAndRecord(int toneMs) {
  test::TempDir dir;
  const std::string wav = dir.File("tone.wav");
  // Silence first: the sink's monitor delivers nothing until a stream plays into the sink, and
  // it takes a moment to start.
  const std::size_t silentFrames = kRate * kLeadMs / 1000;
  std::vector<std::int16_t> tone((silentFrames + std::size_t{kRate} * toneMs / 1000) * 2);
  for (std::size_t i = silentFrames; i < tone.size() / 2; ++i) {
    tone[2 * i] = tone[2 * i + 1] = static_cast<std::int16_t>(
        kPeak * std::sin(2 * M_PI * kToneHz * static_cast<double>(i - silentFrames) / kRate));
  }
  WriteWaveFile(wav, PcmFormat(kRate, 2, 16), tone.data(), tone.size() * 2);

  MonitorRecording recording(dir.File("heard.raw"));
  if (!recording.started()) throw std::runtime_error("parec is needed");
  // Let the recording connect before the stream starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const test::ToolRun run = test::RunTool({"play", wav});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::int16_t> heard = recording.Stop();
  if (run.status != 0) throw std::runtime_error("turnova-tool play failed: " + run.err);

  // The span between the first and the last loud sample of the left channel.
  Heard result;
  std::size_t first = heard.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < heard.size(); i += 2) {
    const int level = std::abs(heard[i]);
    result.peak = std::max(result.peak, level);
    if (level > kPeak / 4) {
      first = std::min(first, i / 2);
      last = i / 2;
    }
  }
  if (first >= last) return result;
  result.toneMs = (last - first) * 1000.0 / kRate;
  // The pitch, from the rising zero crossings in the span.
  int crossings = 0;
  for (std::size_t frame = first + 1; frame <= last; ++frame) {
    if (heard[2 * (frame - 1)] < 0 && heard[2 * frame] >= 0) ++crossings;
  }
  result.pitchHz = crossings * 1000.0 / result.toneMs;
  return result;
}

// A tone longer than the channel's 3-second buffer, heard whole at its pitch and level. The
// mixer stops a channel up to 20 ms before its end.
TEST(ToolPlayE2E, ToneLongerThanTheBufferIsHeardWhole) {
  if (!PulseAvailable()) GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
  const Heard heard = PlayAndRecord(4000);
  EXPECT_GE(heard.toneMs, 4000 - 40);
  EXPECT_LE(heard.toneMs, 4000 + 10);
  EXPECT_NEAR(heard.pitchHz, kToneHz, 2);
  EXPECT_NEAR(heard.peak, kPeak, kPeak / 50);
}

// A tone shorter than the buffer: its end time is fixed at Play, so a stream that stalls as it
// starts (as PortAudio's often does through PulseAudio's ALSA plugin) must not cut its tail.
TEST(ToolPlayE2E, ToneShorterThanTheBufferIsHeardWhole) {
  if (!PulseAvailable()) GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
  const Heard heard = PlayAndRecord(1500);
  EXPECT_GE(heard.toneMs, 1500 - 40);
  EXPECT_LE(heard.toneMs, 1500 + 10);
  EXPECT_NEAR(heard.pitchHz, kToneHz, 2);
  EXPECT_NEAR(heard.peak, kPeak, kPeak / 50);
}

// The file is opened before any device, so a bad one fails the same with or without sound.
TEST(ToolPlayE2E, BadFileGivesTheReadersMessage) {
  test::TempDir dir;
  const std::string empty = dir.File("empty.mp3");
  test::WriteBytes(empty, {});
  const test::ToolRun run = test::RunTool({"play", empty});
  EXPECT_EQ(run.status, 1);
  // The sound system may complain on its own before.
  EXPECT_THAT(run.err, testing::HasSubstr("DirectShow call failed: 80040403\nNo stream can be "
                                          "found with the specified attributes.\n"));
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace turnova
