/*
 * Runs the tool as a separate process and checks its exit status and output for two ways of
 * analysing: files named on the command line, printed as tab-separated rows, and tracks of a
 * scanned collection, stored in its database. Both exit with 1 when a file could not be analysed,
 * yet still deliver the results of the others.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/analysis/chord_signal.h"
#include "tests/engine/reader_test_support.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

TEST(ToolAnalyze, PrintsOneRowPerFileInOrderAndNamesTheOnesItCannotAnalyse) {
  test::TempDir dir;
  const std::string chord = dir.File("chord.wav");
  // 1.5 s of silence and then 8 s of chord, hence the start of 1500 and the end of 9500 in the
  // expected row.
  test::WriteChordWave(chord, test::kAMinorTriad, 44100, 2, 1.5, 8.0);
  const std::string silent = dir.File("silent.wav");
  // A chord of no length leaves only silence, whose row has zeros and dashes instead of
  // measurements.
  test::WriteChordWave(silent, test::kAMinorTriad, 8000, 1, 5.0, 0.0);
  const std::string broken = dir.File("broken.mp3");
  test::WriteBytes(broken, test::NoiseBytes(50000, 3));

  // The rows must keep the order of the arguments with one job or three. The broken file stands
  // between the other two, so its failure must not stop or shift what follows.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const test::ToolRun run = test::RunTool({"analyze", "--jobs", jobs, chord, broken, silent});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(broken + ": não analisada: "));
    EXPECT_THAT(run.err, testing::Not(HasSubstr(chord)));
    const std::string header =
        "file\tbpm\tfirst_beat_ms\tkey\twheel\tlufs\tpeak_dbtp\tstart_ms\tend_ms\n";
    // Asserted, since taking the rest of an output shorter than the header would throw.
    ASSERT_EQ(run.out.substr(0, header.size()), header);
    const std::string rows = run.out.substr(header.size());
    // The expression must match the whole text, so a row for the broken file would fail it.
    EXPECT_THAT(rows,
                MatchesRegex(chord +
                             "\t[0-9]+\\.[0-9][0-9]\t[0-9]+\tA minor\t8A\t-[0-9]+\\.[0-9][0-9]\t"
                             "-[0-9]\\.[0-9][0-9]\t1500\t9500\n" +
                             silent + "\t0\\.00\t0\t-\t-\t-\t-\t0\t0\n"));
  }
}

// Covers no files, zero jobs and a job count that is no number; status 2 sets these apart from a
// failed analysis.
TEST(ToolAnalyze, RefusesAWrongCommandLine) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"analyze"}, {"analyze", "--jobs", "0", "a.wav"}, {"analyze", "--jobs", "x", "a.wav"}}) {
    EXPECT_EQ(test::RunTool(args).status, 2) << args.size();
  }
}

}  // namespace
}  // namespace turnova

namespace turnova {
namespace {

TEST(ToolCollectionAnalyze, StoresEachTracksResultsAndTriesNoneTwice) {
  test::TempDir dir;
  const std::string music = dir.File("music");
  std::filesystem::create_directory(music);
  test::WriteChordWave(music + "/chord.wav", test::kAMinorTriad, 22050, 2, 0.5, 6.0);
  // The scan has to take this file in by its name, as the analysis below is expected to fail on
  // it.
  test::WriteBytes(music + "/broken.wav", test::NoiseBytes(30000, 9));
  const std::string db = dir.File("collection.sqlite");
  ASSERT_EQ(test::RunTool({"collection", "--db", db, "scan", music}).status, 0);

  const test::ToolRun first = test::RunTool({"collection", "--db", db, "analyze", "--jobs", "2"});
  EXPECT_EQ(first.status, 1);
  EXPECT_THAT(first.err, testing::HasSubstr(music + "/broken.wav: não analisada: "));
  EXPECT_THAT(first.err, testing::HasSubstr("1 faixas analisadas, 1 não analisadas"));
  const test::ToolRun list = test::RunTool({"collection", "--db", db, "list"});
  EXPECT_THAT(list.out, testing::HasSubstr("\tA minor\n"));

  // The failure was stored with the results: nothing is left to analyse.
  const test::ToolRun second = test::RunTool({"collection", "--db", db, "analyze"});
  // A failure stored earlier does not count against this run, so the status is 0 although
  // broken.wav still has no results.
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_THAT(second.err, testing::HasSubstr("0 faixas analisadas, 0 não analisadas"));
}

}  // namespace
}  // namespace turnova
