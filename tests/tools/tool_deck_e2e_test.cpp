// A deck or the preview player of the console playing a real MP3 on the real sound system:
// turnova-tool deck and preview into the private PulseAudio null sink of `./dev test`, recorded
// back from its monitor. Outside the sanitizers, like the other tests of real sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/reader_test_support.h"
#include "tests/soundcard/test_sink.h"
#include "tests/tools/sink_recording.h"

namespace turnova {
namespace {

constexpr double kToneHz = 1000;
constexpr int kToneMs = 2000;
constexpr int kPeak = 16000;

// 300 ms of silence, then two seconds of a 1 kHz tone, encoded by lame.
std::string ToneMp3(const test::TempDir& dir) {
  const std::string wav = dir.File("tone.wav");
  test::WriteLeadInTone(wav, 300, kToneMs, kToneHz, kPeak);
  const std::string mp3 = dir.File("tone.mp3");
  const std::string encode = "lame --quiet --noreplaygain -b 192 '" + wav + "' '" + mp3 + "'";
  if (std::system(encode.c_str()) != 0) return "";
  return mp3;
}

// Deck A as loaded; deck B with its frequency slider at half the track's rate, an octave down
// and twice as long.
TEST(ToolDeckE2E, ADeckOrThePreviewPlaysAnMp3AtItsFrequencyAndThePitchSliderIsHeard) {
  if (!test::TestPulseRunning())
    GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
  test::TempDir dir;
  const std::string mp3 = ToneMp3(dir);
  ASSERT_FALSE(mp3.empty()) << "lame is needed";
  const struct {
    std::vector<std::string> args;
    double hz;
    double ms;
    const char* out;
  } cases[] = {{{"deck", mp3}, kToneHz, kToneMs, "duration_ms=2300\ntotal=00:02\n"},
               {{"deck", mp3, "--deck", "B", "--frequency", "22050"},
                kToneHz / 2,
                kToneMs * 2,
                "duration_ms=2300\ntotal=00:02\n"},
               // The preview player, at full volume.
               {{"preview", mp3}, kToneHz, kToneMs, "duration_ms=2300\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " with " + std::to_string(c.args.size()) + " arguments");
    const test::RecordedRun recorded = test::RecordToolRun(c.args);
    ASSERT_EQ(recorded.run.status, 0) << recorded.run.err;
    EXPECT_EQ(recorded.run.out, c.out);
    const test::HeardTone heard = test::MeasureTone(recorded.heard, kPeak / 4);
    EXPECT_NEAR(heard.pitchHz, c.hz, 2);
    EXPECT_NEAR(heard.toneMs, c.ms, 50);
    EXPECT_NEAR(heard.peak, kPeak, kPeak / 20);
  }
}

}  // namespace
}  // namespace turnova
