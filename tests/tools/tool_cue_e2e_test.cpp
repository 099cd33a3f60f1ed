// The headphones on a second sound device: turnova-tool deck with --cue-device plays the deck
// into the test daemon's own null sink (the room) and, through an ALSA device of the test's
// own, into its second null sink (the headphones); both are recorded back from their monitors.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/engine/reader_test_support.h"
#include "tests/soundcard/test_sink.h"
#include "tests/tools/sink_recording.h"

namespace turnova {
namespace {

constexpr double kToneHz = 1000;
constexpr int kToneMs = 2000;
constexpr int kPeak = 16000;

// The ALSA device that reaches the daemon's second null sink, for as long as the test runs. The
// daemon has that sink from its start: loading and unloading sinks under running tests has
// brought it down.
class Headphones {
 public:
  explicit Headphones(const test::TempDir& dir) {
    const std::string conf = dir.File("headphones.conf");
    std::ofstream(conf) << "pcm.turnova_headphones {\n  type pulse\n  device turnova_phones\n"
                           "  hint { show on description \"Headphones\" }\n}\n";
    test::UseTestCard();
    setenv("ALSA_CONFIG_PATH", (std::string(std::getenv("ALSA_CONFIG_PATH")) + ":" + conf).c_str(),
           1);
  }
  ~Headphones() { test::LeaveTestCard(); }
  Headphones(const Headphones&) = delete;
  Headphones& operator=(const Headphones&) = delete;
};

TEST(ToolCueE2E, ACuedDeckIsHeardInTheRoomAndInTheHeadphones) {
  if (!test::TestPulseRunning())
    GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
  test::TempDir dir;
  const Headphones headphones(dir);
  const std::string wav = dir.File("tone.wav");
  test::WriteLeadInTone(wav, 300, kToneMs, kToneHz, kPeak);

  const test::ToolRun devices = test::RunTool({"devices"});
  ASSERT_EQ(devices.status, 0) << devices.err;
  std::smatch found;
  ASSERT_TRUE(std::regex_search(devices.out, found, std::regex("(\\d+)=turnova_headphones\n")))
      << devices.out;

  test::MonitorRecording room(dir.File("room.raw"));
  test::MonitorRecording phones(dir.File("phones.raw"), "turnova_phones");
  ASSERT_TRUE(room.started() && phones.started()) << "parec is needed";
  // Let the recordings connect before the streams start.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const test::ToolRun run = test::RunTool({"deck", wav, "--cue-device", found[1].str()});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::int16_t> inTheRoom = room.Stop();
  const std::vector<std::int16_t> inTheHeadphones = phones.Stop();
  ASSERT_EQ(run.status, 0) << run.err;

  for (const auto& [where, heard] :
       {std::pair{"room", &inTheRoom}, std::pair{"headphones", &inTheHeadphones}}) {
    SCOPED_TRACE(where);
    const test::HeardTone tone = test::MeasureTone(*heard, kPeak / 4);
    EXPECT_NEAR(tone.pitchHz, kToneHz, 2);
    EXPECT_NEAR(tone.toneMs, kToneMs, 100);
    EXPECT_NEAR(tone.peak, kPeak, kPeak / 20);
    EXPECT_LT(tone.longestGapMs, 5);
  }
}

}  // namespace
}  // namespace turnova
