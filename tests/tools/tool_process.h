#pragma once

#include <string>
#include <vector>

namespace turnova::test {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool did not exit normally (a crash)
  std::string out;
  std::string err;
};

// Runs the built turnova-tool with `args` and waits for it to end.
ToolRun RunTool(const std::vector<std::string>& args);

}  // namespace turnova::test
