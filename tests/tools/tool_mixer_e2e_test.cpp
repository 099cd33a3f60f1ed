// turnova-tool mixer on the real card: the private PulseAudio daemon of ./dev test through the
// test card's ALSA configuration, checked against what amixer lists on the same card.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "soundcard/volume_words.h"
#include "tests/soundcard/test_sink.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

// A skip in SetUp keeps the test body from running, but TearDown still runs, so it asks for the
// daemon again before touching the sink or the card's settings.
class ToolMixer : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::TestPulseRunning()) {
      GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
    }
    test::UseTestCard();
    // The two sides differ, so a tool that swapped them or read one side twice would not print the
    // expected line.
    test::SetSinkVolume(40000, 20000);
  }
  void TearDown() override {
    if (!test::TestPulseRunning()) return;
    test::SetSinkVolume(65536, 65536);
    test::LeaveTestCard();
  }
};

// The simple elements amixer shows with a playback volume or switch.
std::vector<std::string> amixerPlaybackElements() {
  const std::string contents = test::CommandOutput("amixer -D default scontents");
  std::vector<std::string> names;
  // The first group is the element's name, the second the rest of its capabilities line. Only
  // elements with index 0 match.
  const std::regex element("Simple mixer control '([^']+)',0\\n  Capabilities: ([^\\n]*)");
  for (auto it = std::sregex_iterator(contents.begin(), contents.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string capabilities = (*it)[2];
    // One of the two words is enough. An element that lists only cvolume or cswitch is for capture
    // and is left out.
    if (capabilities.find("pvolume") != std::string::npos ||
        capabilities.find("pswitch") != std::string::npos) {
      names.push_back((*it)[1]);
    }
  }
  return names;
}

TEST_F(ToolMixer, ListsThePlaybackElementsAmixerListsWithTheirVolumes) {
  const test::ToolRun run = test::RunTool({"mixer"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> names = amixerPlaybackElements();
  // The comparison covers the order too, and keeps an empty or changed amixer listing from passing
  // unnoticed.
  EXPECT_EQ(names, (std::vector<std::string>{"Master", "Bass", "Treble", "PCM"}));
  EXPECT_NE(run.out.find("mixer 0: PulseAudio\n  destination 0: Master\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("    connection 0: PCM\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("control 2: Bass, bass 0..65535"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("control 3: Treble, treble 0..65535"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Capture"), std::string::npos) << run.out;

  // The master's words are amixer's raw values on the element's range.
  const std::string master = test::CommandOutput("amixer -D default sget Master");
  std::smatch left;
  std::smatch right;
  ASSERT_TRUE(std::regex_search(master, left, std::regex("Front Left: Playback (\\d+)")));
  ASSERT_TRUE(std::regex_search(master, right, std::regex("Front Right: Playback (\\d+)")));
  // Only the left value is pinned to what SetUp set, which shows that amixer reads the sink the
  // test changed.
  EXPECT_EQ(std::stol(left[1]), 40000);
  // Amixer's values go through RangeToWord on the range 0 to 65536, so the expected line follows
  // from the levels amixer reports and no converted number is written out here.
  const std::string expected =
      "aux 5: left " + std::to_string(RangeToWord(std::stol(left[1]), 0, 65536)) + " right " +
      std::to_string(RangeToWord(std::stol(right[1]), 0, 65536)) + "\n";
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("aux 1: none\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace turnova
