/*
 * Spawns a program, waits for it and returns the wall-clock seconds in between, turning a failed
 * start or finish into an exception.
 */
#include "bench/timed_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

namespace turnova::bench {

using Clock = std::chrono::steady_clock;

double TimedRun(std::vector<std::string> args, const std::string& output) {
  std::vector<char*> argv;
  // The pointers aim into args, this function's own copy, which must hold at least the program
  // name and stays alive through the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + args.front());
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by a signal has no exit status, so it counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args.front() + " failed");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace turnova::bench
