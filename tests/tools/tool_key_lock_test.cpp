// turnova-tool render and deck with --key-lock (and --high-quality, Rubber Band's finer engine): a
// tone played 1.2 times as fast ends in 1/1.2 of its length and keeps its pitch; without key lock
// it rises with the tempo.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/heard_noise_fixture.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

using test::RunTool;

constexpr std::uint32_t kRate = 44100;
constexpr int kToneMs = 3000;

class ToolKeyLock : public test::HeardNoiseTest {
 protected:
  ToolKeyLock() : HeardNoiseTest(1, 1) {
    const auto tone = test::SineFrames(440, kRate, kToneMs * 441 / 10, 2, 0.5);
    WriteWaveFile(wav_, PcmFormat(kRate, 2, 16), tone.data(), tone.size() * 2);
  }

  // The left channel of what was heard, between two times of the recording.
  std::vector<std::int16_t> HeardLeft(double fromMs, double toMs) const {
    const std::vector<std::uint8_t> bytes = Heard();
    std::vector<std::int16_t> left;
    for (std::size_t i = static_cast<std::size_t>(fromMs * 44.1) * kFrameBytes;
         i + 1 < bytes.size() && i < static_cast<std::size_t>(toMs * 44.1) * kFrameBytes;
         i += kFrameBytes) {
      std::int16_t sample;
      std::memcpy(&sample, &bytes[i], 2);
      left.push_back(sample);
    }
    return left;
  }
};

TEST_F(ToolKeyLock, ATonePlayedFasterKeepsItsPitchOnlyWithKeyLock) {
  struct Case {
    std::vector<std::string> args;
    double heardHz;
    // From where the pitch is measured: the deck's slider moves once the track plays, so what
    // was written before it plays at the file's own rate.
    double fromMs;
  };
  const std::string wav = wav_;
  const std::string out = out_;
  for (const Case& c : {
           Case{{"render", wav, "--out", out, "--frequency", "52920", "--key-lock"}, 440, 0},
           Case{{"render", wav, "--out", out, "--frequency", "52920"}, 528, 0},
           Case{{"deck", wav, "--out", out, "--frequency", "52920", "--key-lock"}, 440, 500},
           Case{{"render", wav, "--out", out, "--frequency", "52920", "--key-lock",
                 "--high-quality"},
                440,
                0},
           Case{{"deck", wav, "--out", out, "--frequency", "52920", "--key-lock", "--high-quality"},
                440,
                500},
       }) {
    std::string words;
    for (const std::string& arg : c.args) words += " " + arg;
    SCOPED_TRACE(words);
    const test::ToolRun run = RunTool(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t at = run.out.find("stopped_ms=");
    ASSERT_NE(at, std::string::npos) << run.out;
    const double stoppedMs = std::stod(run.out.substr(at + 11));
    EXPECT_NEAR(stoppedMs, kToneMs / 1.2, kToneMs / 1.2 * 0.02);
    EXPECT_NEAR(test::ToneFrequency(HeardLeft(c.fromMs, stoppedMs - 50), kRate), c.heardHz, 2.0);
  }
}

}  // namespace
}  // namespace turnova
