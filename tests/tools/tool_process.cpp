/*
 * Runs the built tool as a child process and hands back its exit status with all it wrote.
 * Standard output and standard error go to two files in a temporary folder, which are read only
 * after the child has ended. The child can therefore write any amount while the caller just waits,
 * where an undrained pipe would fill up and block both.
 */
#include "tests/tools/tool_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/engine/reader_test_support.h"

extern char** environ;

namespace turnova::test {

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args) {
  const TempDir dir;
  const std::string outPath = dir.File("out");
  const std::string errPath = dir.File("err");
  std::vector<std::string> all = {TURNOVA_TOOL_PATH};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers lead into the strings of `all`, which must not change or grow until the spawn
  // is done. The null pointer ends the list.
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start turnova-tool");
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);

  ToolRun run;
  // A tool ended by a signal has no exit status and gives -1.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = Contents(outPath);
  run.err = Contents(errPath);
  return run;
}

}  // namespace turnova::test
