/*
 * Runs turnova-tool as a separate process to check how it reads sound files and its own command
 * line. The info and decode tests compare its output with known fixtures or with noise written
 * just before, so a wrong offset or length shows as different bytes. The rest pin down the
 * contract of the exit status: 0 for success and for help, 1 when the engine refuses a file, 2 for
 * a wrong command line. They also check which stream carries the text, since scripts may read
 * standard output alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

using test::RunTool;

TEST(ToolInfo, PrintsTheReadersFormatAndLength) {
  struct Case {
    std::string file;
    const char* expected;
  };
  test::TempDir dir;
  const std::string wav = dir.File("s24.wav");
  // 4410 frames of two 3-byte samples, which is 100 ms at 44100 Hz. The 24-bit width must be
  // reported as it is, while the MP3s are reported as 16-bit, the width they are decoded to.
  const std::vector<std::uint8_t> samples = test::NoiseBytes(4410 * 6, 2);
  WriteWaveFile(wav, PcmFormat(44100, 2, 24), samples.data(), samples.size());
  for (const Case& c : {
           // The length follows from the frames: 33075 at 44100 Hz is 750 ms, and 24255 at 22050
           // Hz is 1100 ms.
           Case{test::FixturePath("tone_44k_stereo.mp3"),
                "channels=2\nrate=44100\nbits=16\nblock_align=4\nframes=33075\nduration_ms=750\n"},
           Case{test::FixturePath("tone_22k_mono_id3.mp3"),
                "channels=1\nrate=22050\nbits=16\nblock_align=2\nframes=24255\nduration_ms=1100\n"},
           Case{wav,
                "channels=2\nrate=44100\nbits=24\nblock_align=6\nframes=4410\nduration_ms=100\n"},
       }) {
    const test::ToolRun run = RunTool({"info", c.file});
    EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
    EXPECT_EQ(run.out, c.expected);
  }
}

class ToolDecode : public testing::Test {
 protected:
  ToolDecode() {
    samples_ = test::NoiseBytes(8000 * 2, 4);  // 8000 frames of 8000 Hz 16-bit mono
    WriteWaveFile(wav_, PcmFormat(8000, 1, 16), samples_.data(), samples_.size());
  }
  // The samples from `frame` to the end, two bytes to a frame of 16-bit mono. A string, so that it
  // compares directly with the tool's output, NUL bytes included.
  std::string From(std::size_t frame) const {
    return {samples_.begin() + static_cast<std::ptrdiff_t>(frame * 2), samples_.end()};
  }

  // Must stay declared before wav_, whose initializer asks it for a path. Both are ready when the
  // constructor's body writes the file.
  test::TempDir dir_;
  std::string wav_ = dir_.File("noise.wav");
  std::vector<std::uint8_t> samples_;
};

TEST_F(ToolDecode, WritesThePcmAsReadFromTheStartOrAfterASeek) {
  // Without --wav the output is bare samples with no header before them.
  const test::ToolRun whole = RunTool({"decode", wav_});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.out, From(0));

  // 250 ms at 8000 Hz is frame 2000.
  const test::ToolRun later = RunTool({"decode", wav_, "--from", "250"});
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(later.out, From(2000));
}

TEST_F(ToolDecode, WavOutputIsAFileInTheReadersFormat) {
  // 500 ms at 8000 Hz is frame 4000, which leaves 4000 frames. The header must give the size of
  // that rest, 8000 bytes, and not of the whole file. The option is also accepted before the
  // file's name.
  const test::ToolRun run = RunTool({"decode", "--wav", wav_, "--from", "500"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, WaveFileHeader(PcmFormat(8000, 1, 16), 4000 * 2) + From(4000));
}

TEST(ToolDecodeMp3, YieldsEveryFrameOfTheFixture) {
  const test::ToolRun run = RunTool({"decode", test::FixturePath("tone_44k_stereo.mp3")});
  EXPECT_EQ(run.status, 0) << run.err;
  // As many frames as info reports for the same fixture, at four bytes each.
  EXPECT_EQ(run.out.size(), 33075u * 4);
}

TEST(ToolFailure, PrintsTheEnginesMessageAndExitsWithOne) {
  test::TempDir dir;
  // Opening a folder fails with the system's reason on a second line; the empty file below has
  // only the engine's own text.
  const test::ToolRun directory = RunTool({"info", dir.path()});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.err, "DirectShow call failed: 80041015\nIs a directory\n");
  EXPECT_EQ(directory.out, "");

  const std::string empty = dir.File("empty.mp3");
  test::WriteBytes(empty, {});
  const std::string out = dir.File("out.wav");
  // Three commands, one message: the failure is worded the same whichever command opens the file.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"info", empty}, {"decode", empty}, {"render", empty, "--out", out}}) {
    const test::ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err,
              "DirectShow call failed: 80040403\nNo stream can be found with the specified "
              "attributes.\n")
        << args[0];
    EXPECT_EQ(run.out, "") << args[0];
  }
}

TEST(ToolUsage, AskedForItIsPrintedOnStandardOutputWithSuccess) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--help"}, {"-h"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const test::ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, testing::StartsWith("usage: turnova-tool info FILE\n"));
    EXPECT_THAT(run.out, testing::HasSubstr("turnova-tool mixer\n"));
    EXPECT_EQ(run.err, "");
  }
}

TEST(ToolUsage, ACommandsHelpIsThatCommandsUsage) {
  // Help wins over mistakes on the same line: neither "extra" nor "--loud" belongs to its command,
  // yet the run succeeds and prints that command's usage alone.
  const struct {
    std::vector<std::string> args;
    const char* usage;
  } cases[] = {
      {{"automix", "--help"},
       "usage: turnova-tool automix LIST_A LIST_B --out MIX.EXT [--mix-time MS] [--crossfader P]\n"
       "                            [--minutes M]\n"},
      {{"mixer", "extra", "-h"}, "usage: turnova-tool mixer\n"},
      {{"info", "--loud", "--help"}, "usage: turnova-tool info FILE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const test::ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.usage);
    EXPECT_EQ(run.err, "");
  }
}

TEST(ToolUsage, VersionIsTheConsolesAndNamesTheProgram) {
  const test::ToolRun run = RunTool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Sorvelo Turnova 3.0\n");
  EXPECT_EQ(run.err, "");
}

// After "--", "--help" and "--wav" are names like any other.
TEST(ToolUsage, TwoDashesEndACommandsOptions) {
  test::TempDir dir;
  // Here "--help" is the name of a file that doesn't exist, so the reader fails with 1 instead of
  // the usage being printed with 0.
  const test::ToolRun help = RunTool({"info", "--", "--help"});
  EXPECT_EQ(help.status, 1);
  EXPECT_THAT(help.err, testing::StartsWith("DirectShow call failed: "));
  EXPECT_EQ(help.out, "");

  // An empty file that really has the name of an option. Decode finds it and fails on its content,
  // which shows that the word was taken as a file.
  test::WriteBytes(dir.File("--wav"), {});
  const std::string here = std::filesystem::current_path();
  // The name must be given without a folder to look like an option, so the tool has to start in
  // the file's folder. The working directory belongs to the whole test process and is set back
  // right after the run.
  std::filesystem::current_path(dir.path());
  const test::ToolRun named = RunTool({"decode", "--", "--wav"});
  std::filesystem::current_path(here);
  EXPECT_EQ(named.status, 1);
  EXPECT_THAT(named.err, testing::StartsWith("DirectShow call failed: "));
  EXPECT_THAT(named.err, testing::Not(testing::HasSubstr("usage:")));
}

TEST(ToolUsage, WrongCommandLinesExitWithTwoAndTheUsageOnStandardError) {
  // Each message is only the start of what is expected; the last two stop before the usage, which
  // is why it is looked for separately below. Nothing creates a.wav, yet the status is 2 and not
  // 1: the options are judged before the file is opened.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"explode"}, "turnova-tool: unknown command 'explode'\nusage: turnova-tool "},
      {{"-V"}, "turnova-tool: unknown command '-V'\nusage: turnova-tool "},
      {{"info"}, "turnova-tool: one FILE is needed\nusage: turnova-tool "},
      {{"decode", "a.wav", "--from", "soon"}, "turnova-tool: --from "},
      {{"decode", "a.wav", "--loud"}, "turnova-tool: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const test::ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, testing::StartsWith(c.message));
    EXPECT_THAT(run.err, testing::HasSubstr("usage: turnova-tool"));
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace turnova
