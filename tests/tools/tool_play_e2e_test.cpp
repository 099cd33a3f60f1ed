// turnova-tool play on the real sound system: a tone played into the private PulseAudio null
// sink that `./dev test` starts, recorded back from the sink's monitor and compared. These run
// outside the sanitizers: the sound system's plugins leave allocations LeakSanitizer reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/reader_test_support.h"
#include "tests/soundcard/test_sink.h"
#include "tests/tools/sink_recording.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

constexpr double kToneHz = 440;
constexpr int kLeadMs = 300;
constexpr int kPeak = 16000;

// The same sound as a FLAC of 16-bit samples.
void WriteAsFlac(const std::string& wav, const std::string& flac) {
  SF_INFO info{};
  SNDFILE* in = sf_open(wav.c_str(), SFM_READ, &info);
  if (in == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_short(in, samples.data(), info.frames);
  sf_close(in);
  SF_INFO coded{};
  coded.samplerate = info.samplerate;
  coded.channels = info.channels;
  coded.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(flac.c_str(), SFM_WRITE, &coded);
  if (out == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  const sf_count_t written = sf_writef_short(out, samples.data(), info.frames);
  sf_close(out);
  if (written != info.frames) throw std::runtime_error("the FLAC was not written whole");
}

// Plays a file of silence and then a tone of `toneMs` (a WAV, or a FLAC when asked) with
// turnova-tool play, records the sink's monitor meanwhile, and measures the tone that came back.
test::HeardTone PlayAndRecord(int toneMs, bool flac = false) {
  test::TempDir dir;
  std::string file = dir.File("tone.wav");
  test::WriteLeadInTone(file, kLeadMs, toneMs, kToneHz, kPeak);
  if (flac) {
    WriteAsFlac(file, dir.File("tone.flac"));
    file = dir.File("tone.flac");
  }

  const test::RecordedRun recorded = test::RecordToolRun({"play", file});
  if (recorded.run.status != 0) {
    throw std::runtime_error("turnova-tool play failed: " + recorded.run.err);
  }
  return test::MeasureTone(recorded.heard, kPeak / 4);
}

// A tone longer than the channel's 3-second buffer, heard whole at its pitch and level. The
// mixer stops a channel up to 20 ms before its end.
TEST(ToolPlayE2E, ToneLongerThanTheBufferIsHeardWhole) {
  if (!test::TestPulseRunning())
    GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
  const test::HeardTone heard = PlayAndRecord(4000);
  EXPECT_GE(heard.toneMs, 4000 - 40);
  EXPECT_LE(heard.toneMs, 4000 + 10);
  EXPECT_NEAR(heard.pitchHz, kToneHz, 2);
  EXPECT_NEAR(heard.peak, kPeak, kPeak / 50);
}

// A tone shorter than the buffer: its end time is fixed at Play, so a stream that stalls as it
// starts (as PortAudio's often does through PulseAudio's ALSA plugin) must not cut its tail.
TEST(ToolPlayE2E, ToneShorterThanTheBufferIsHeardWhole) {
  if (!test::TestPulseRunning())
    GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
  const test::HeardTone heard = PlayAndRecord(1500);
  EXPECT_GE(heard.toneMs, 1500 - 40);
  EXPECT_LE(heard.toneMs, 1500 + 10);
  EXPECT_NEAR(heard.pitchHz, kToneHz, 2);
  EXPECT_NEAR(heard.peak, kPeak, kPeak / 50);
}

// A FLAC is heard as the tone it codes, whole, at its pitch and level: never its coded bytes
// as noise.
TEST(ToolPlayE2E, AFlacIsHeardAsItsTone) {
  if (!test::TestPulseRunning())
    GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
  const test::HeardTone heard = PlayAndRecord(1500, true);
  EXPECT_GE(heard.toneMs, 1500 - 40);
  EXPECT_LE(heard.toneMs, 1500 + 10);
  EXPECT_NEAR(heard.pitchHz, kToneHz, 2);
  EXPECT_NEAR(heard.peak, kPeak, kPeak / 50);
}

// Four threads spinning on a two-core machine take the processor from the sound: the audio
// thread, at real-time priority where the system grants it, still hands the device every period
// in time. The whole tone is heard without a gap of a millisecond, and the run says how often the
// device ran dry.
TEST(ToolPlayE2E, AToneUnderFourBusyThreadsIsHeardWholeWithoutGaps) {
  if (!test::TestPulseRunning())
    GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
  test::TempDir dir;
  const std::string wav = dir.File("tone.wav");
  test::WriteLeadInTone(wav, kLeadMs, 8000, kToneHz, kPeak);
  std::atomic<bool> busy = true;
  std::vector<std::thread> spinners;
  for (int i = 0; i < 4; ++i) {
    spinners.emplace_back([&busy] {
      volatile std::uint64_t spins = 0;
      while (busy.load(std::memory_order_relaxed)) spins = spins + 1;
    });
  }
  const test::RecordedRun recorded = test::RecordToolRun({"play", wav, "--stats"});
  busy = false;
  for (std::thread& spinner : spinners) spinner.join();

  ASSERT_EQ(recorded.run.status, 0) << recorded.run.err;
  EXPECT_THAT(recorded.run.out, testing::ContainsRegex("underruns=[0-9]+\n"));
  const test::HeardTone heard = test::MeasureTone(recorded.heard, kPeak / 4);
  EXPECT_NEAR(heard.toneMs, 8000, 30);
  EXPECT_LT(heard.longestGapMs, 1);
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
