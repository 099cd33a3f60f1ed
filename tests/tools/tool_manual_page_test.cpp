// The manual page of turnova-tool describes every command the tool's usage lists, and no other.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

// The names matched by the first group of `pattern` in `text`.
std::set<std::string> Names(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

TEST(ToolManualPage, DescribesEveryCommandOfTheUsage) {
  const test::ToolRun run = test::RunTool({"--help"});
  ASSERT_EQ(run.status, 0);
  const std::set<std::string> listed =
      Names(run.out, std::regex("(?:usage:|\\n) +turnova-tool ([a-z]+)"));
  ASSERT_GE(listed.size(), 10u) << run.out;

  std::ifstream page(TURNOVA_TOOL_MANUAL_PAGE);
  ASSERT_TRUE(page) << TURNOVA_TOOL_MANUAL_PAGE;
  const std::string text{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
  // Each command is a tagged paragraph of the COMMANDS section, its name in bold.
  const std::size_t commands = text.find("\n.SH COMMANDS\n");
  ASSERT_NE(commands, std::string::npos);
  const std::string section = text.substr(commands, text.find("\n.SH ", commands + 1) - commands);
  EXPECT_EQ(Names(section, std::regex("\\n\\.TP\\n\\\\fB([a-z]+)\\\\fR")), listed);
}

}  // namespace
}  // namespace turnova
