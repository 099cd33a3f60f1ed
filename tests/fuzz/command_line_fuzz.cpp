// Fuzz target of both programs' command lines: the bytes, split at NUL bytes, as the arguments
// of sorvelo-turnova (after Qt has taken its own) and of a turnova-tool command.
//
// What must hold: the console opens at most two playlists, and starts only with a recording and
// a broadcast it can make; everything after "--" is a playlist or a positional argument; the
// tool's options are only those it knows, and a number is read or refused, never anything else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "recording/broadcast_address.h"
#include "recording/sound_file.h"
#include "tools/tool_arguments.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// The programs' usage and complaints go nowhere while they run. libFuzzer and the sanitizers
// keep the terminal: they hold the standard streams from before, or write to the descriptor.
class Silenced {
 public:
  Silenced() : out_(stdout), err_(stderr) {
    static std::FILE* const nowhere = std::fopen("/dev/null", "w");
    stdout = nowhere;
    stderr = nowhere;
  }
  ~Silenced() {
    std::fflush(stdout);
    stdout = out_;
    stderr = err_;
  }

 private:
  std::FILE* out_;
  std::FILE* err_;
};

void Console(std::vector<std::string> args) {
  args.insert(args.begin(), "sorvelo-turnova");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());

  std::optional<int> answered;
  turnova::StartOptions start;
  {
    const Silenced quiet;
    answered = turnova::answer_without_window(argc, argv.data());
    start = turnova::start_options(argc, argv.data());
  }
  if (answered) Require(*answered == 0);
  if (start.exitStatus) return;
  Require(start.files.size() <= 2);
  if (start.record) Require(!turnova::RecordingPathProblem(*start.record));
  std::string error;
  if (start.broadcast) {
    Require(turnova::ParseBroadcastAddress(*start.broadcast,
                                           std::getenv(turnova::kBroadcastPasswordVariable), error)
                .has_value());
  }
  // After a leading "--", the first two arguments are the playlists, whatever they look like.
  if (args.size() > 1 && args[1] == "--") {
    std::vector<std::string> after(args.begin() + 2, args.end());
    after.resize(std::min<std::size_t>(after.size(), 2));
    Require(start.files == after);
  }
}

void Tool(const std::vector<std::string>& args) {
  const std::set<std::string> valued = {"--out", "--from", "--device", "--frequency", "--volume"};
  const std::set<std::string> flags = {"--wav", "--stats", "--key-lock"};
  try {
    const turnova::tool::Arguments arguments(args, valued, flags);
    // After a leading "--", every argument is positional, as it stands.
    if (!args.empty() && args[0] == turnova::tool::kEndOfOptions) {
      Require(arguments.positional() == std::vector<std::string>(args.begin() + 1, args.end()));
    }
    for (const std::string& name : valued) {
      try {
        arguments.integer(name, 0);
      } catch (const std::invalid_argument&) {
        Require(arguments.has(name));
      }
      Require(arguments.has(name) == arguments.text(name).has_value());
    }
  } catch (const std::invalid_argument&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() <= 64; ++i) {
    if (data[i] == '\0') {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  Console(args);
  Tool(args);
  return 0;
}
