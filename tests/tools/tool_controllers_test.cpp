// turnova-tool controllers: the console's mapping files checked from the command line.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/engine/reader_test_support.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

using test::RunTool;

TEST(ToolControllers, ChecksAMappingFileAsTheConsoleReadsIt) {
  test::TempDir dir;
  const std::string good = dir.File("good.json");
  // One input and one output, so the counts in the report can be checked along with the name and
  // port.
  std::ofstream(good) << R"({"name": "Mesa", "port": "DJ",
    "inputs": [{"status": "0x90", "data1": 11, "action": "deckA.play"}],
    "outputs": [{"action": "deckA.playing", "status": "0x90", "data1": 11}]})";
  const test::ToolRun run = RunTool({"controllers", "--check", good});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, good + ": \"Mesa\" for ports containing \"DJ\", 1 inputs, 1 outputs\n");
}

TEST(ToolControllers, NamesTheFileAndTheLineOfAWrongOne) {
  test::TempDir dir;
  const std::string wrong = dir.File("wrong.json");
  std::ofstream(wrong) << "{\"port\": \"DJ\",\n\"inputs\": [\n{\"status\": \"0x90\", \"data1\": 1, "
                          "\"action\": \"deckA.dance\"}]}";
  const test::ToolRun run = RunTool({"controllers", "--check", wrong});
  EXPECT_EQ(run.status, 1);
  // The complaint goes to standard error alone; a rejected file gets no report on standard output.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "O mapeamento \"" + wrong +
                         "\" foi ignorado: linha 3: ação desconhecida \"deckA.dance\".\n");
}

TEST(ToolControllers, ChecksTheShippedMapping) {
  // The path comes from a build-time macro. Only the status and the two totals are checked, so
  // adding or removing an entry in that mapping means changing the numbers here too.
  const test::ToolRun run = RunTool({"controllers", "--check", TURNOVA_SHIPPED_MAPPING});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("32 inputs, 9 outputs"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace turnova
