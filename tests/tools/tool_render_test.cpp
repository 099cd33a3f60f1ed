#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/tools/heard_noise_fixture.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

using test::RunTool;

class ToolRender : public test::HeardNoiseTest {
 protected:
  ToolRender() : HeardNoiseTest(48510, 11) {}  // 1.1 s
};

TEST_F(ToolRender, PlaysToTheEndAndWritesWhatWasHeard) {
  const test::ToolRun run = RunTool({"render", wav_, "--out", out_});
  ASSERT_EQ(run.status, 0) << run.err;
  // The mixer stops a channel up to 20 ms before its end is heard.
  EXPECT_THAT(run.out,
              testing::MatchesRegex("stopped_ms=(108[0-9]|109[0-9]|1100)\nduration_ms=1100\n"));
  const std::vector<std::uint8_t> heard = Heard();
  const std::size_t stoppedMs = std::stoul(run.out.substr(run.out.find('=') + 1));
  ASSERT_EQ(heard.size(), stoppedMs * 441 / 10 * kFrameBytes);
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), samples_.begin()));
}

TEST_F(ToolRender, LoopPlaysOnSeamlesslyForTheGivenTime) {
  const test::ToolRun run = RunTool({"render", wav_, "--out", out_, "--loop-ms", "2500"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "stopped_ms=2500\nduration_ms=1100\n");
  const std::vector<std::uint8_t> heard = Heard();
  ASSERT_EQ(heard.size(), 110250 * kFrameBytes);
  for (std::size_t i = 0; i < heard.size(); ++i) {
    ASSERT_EQ(heard[i], samples_[i % samples_.size()]) << "byte " << i;
  }
}

TEST_F(ToolRender, DoubleFrequencyEndsInHalfTheTime) {
  const test::ToolRun run = RunTool({"render", wav_, "--out", out_, "--frequency", "88200"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, testing::MatchesRegex("stopped_ms=(5[3-4][0-9]|550)\nduration_ms=1100\n"));
}

TEST_F(ToolRender, EngineRefusalIsReportedWithExitOne) {
  const test::ToolRun run = RunTool({"render", wav_, "--out", out_, "--pan", "10001"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, testing::StartsWith("DirectSound call failed: 80070057\n"));
  EXPECT_EQ(run.out, "");
}

TEST_F(ToolRender, AnOutputThatIsNotARegularFileIsRefusedBeforeAnythingPlays) {
  // A FIFO nobody reads would hold the tool at the end for ever.
  const std::string fifo = out_ + ".fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const test::ToolRun run = RunTool({"render", wav_, "--out", fifo});
  std::remove(fifo.c_str());
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, testing::HasSubstr("não é um arquivo comum"));
  EXPECT_EQ(run.out, "");
}

TEST_F(ToolRender, HeadersNoBufferCanPlayEndWithAMessageNeverASignal) {
  struct Header {
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint16_t bits;
    std::size_t bytes;
    int status;
    const char* error;
  };
  const char* const invalid = "DirectSound call failed: 80070057\n";
  for (const Header& header : {
           Header{11184812, 32, 32, 1400 * 1024, 1, invalid},
           Header{0, 2, 16, 40000, 1, "DirectShow call failed: "},
           Header{1, 2, 16, 40000, 1, invalid},
           Header{4000000, 2, 16, 40000, 1, invalid},
           Header{44100, 2, 64, 16 * 4410, 1, "DirectShow call failed: "},
           // A real file with that many channels: folded to stereo and played.
           Header{44100, 255, 16, 255 * 2 * 4410, 0, ""},
       }) {
    SCOPED_TRACE(testing::Message()
                 << header.rate << " Hz " << header.channels << " x " << header.bits << " bits");
    const std::vector<std::uint8_t> data = test::NoiseBytes(header.bytes, 3);
    WriteWaveFile(wav_, PcmFormat(header.rate, header.channels, header.bits), data.data(),
                  data.size());
    const test::ToolRun run = RunTool({"render", wav_, "--out", out_});
    EXPECT_EQ(run.status, header.status) << run.err;
    EXPECT_THAT(run.err, testing::StartsWith(header.error));
  }
}

}  // namespace
}  // namespace turnova
