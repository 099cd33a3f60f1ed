// turnova-tool deck and preview rendered in virtual time: the console's own deck and preview
// handlers load and play a track to its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/heard_noise_fixture.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

using test::RunTool;

class ToolDeck : public test::HeardNoiseTest {
 protected:
  ToolDeck() : HeardNoiseTest(88200, 5) {}  // 2 s
};

TEST_F(ToolDeck, EitherDeckPlaysTheTrackToItsEndAsLoaded) {
  for (const char* deck : {"A", "B"}) {
    SCOPED_TRACE(deck);
    const test::ToolRun run = RunTool({"deck", wav_, "--deck", deck, "--out", out_});
    ASSERT_EQ(run.status, 0) << run.err;
    // The mixer stops a channel up to 20 ms before its end is heard.
    EXPECT_THAT(run.out, testing::MatchesRegex(
                             "duration_ms=2000\ntotal=00:01\nstopped_ms=(19[89][0-9]|2000)\n"));
    const std::vector<std::uint8_t> heard = Heard();
    ASSERT_GE(heard.size(), 1980 * 441 / 10 * kFrameBytes);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), samples_.begin()));
  }
}

TEST_F(ToolDeck, FromSeeksWithThePositionSlider) {
  const test::ToolRun run = RunTool({"deck", wav_, "--from", "1500", "--out", out_});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::uint8_t> heard = Heard();
  // 500 ms from 1.5 s on (less up to the 20 ms the stop may come early).
  ASSERT_GE(heard.size(), 480 * 441 / 10 * kFrameBytes);
  ASSERT_LE(heard.size(), 500 * 441 / 10 * kFrameBytes);
  const std::size_t from = 1500 * 441 / 10 * kFrameBytes;
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), samples_.begin() + static_cast<long>(from)));
}

TEST_F(ToolDeck, AMissingTrackGivesTheDecksOwnMessage) {
  const std::string missing = dir_.File("gone.wav");
  const struct {
    const char* deck;
    std::string message;
  } cases[] = {{"A", "Arquivo ->" + missing + " - Não Localizado !!\n"},
               {"B", "Arquivo Selecionado não localizado !!!\n"}};
  for (const auto& c : cases) {
    const test::ToolRun run = RunTool({"deck", missing, "--deck", c.deck, "--out", out_});
    EXPECT_EQ(run.status, 1);
    // Qt may note something of its own before.
    EXPECT_THAT(run.err, testing::EndsWith(c.message));
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(ToolDeck, ThePreviewPlaysTheTrackToItsEndAtFullVolume) {
  const test::ToolRun run = RunTool({"preview", wav_, "--out", out_});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, testing::MatchesRegex("duration_ms=2000\nstopped_ms=(19[89][0-9]|2000)\n"));
  const std::vector<std::uint8_t> heard = Heard();
  ASSERT_GE(heard.size(), 1980 * 441 / 10 * kFrameBytes);
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), samples_.begin()));
}

TEST_F(ToolDeck, APreviewOfAFileTheEngineCannotReadGivesItsMessage) {
  const std::string text = dir_.File("notes.mp3");
  test::WriteBytes(text, {'n', 'o', 't', 'e', 's'});
  const test::ToolRun run = RunTool({"preview", text, "--out", out_});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, testing::HasSubstr("DirectShow call failed: "));
  EXPECT_EQ(run.out, "");
}

TEST_F(ToolDeck, AWrongDeckIsAUsageError) {
  const test::ToolRun run = RunTool({"deck", wav_, "--deck", "C"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, testing::StartsWith("turnova-tool: --deck is A or B\nusage:"));
}

}  // namespace
}  // namespace turnova
