// turnova-tool: the audio engine from the command line, for diagnostics and for checking the
// engine from outside.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/track_analyser.h"
#include "app/application.h"
#include "engine/audioio.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"
#include "tools/tool_output.h"

namespace {

using Run = std::function<int(const std::vector<std::string>&)>;

// Each command, in the order the usage lists them, with its own usage (its continuation lines
// indented to follow "usage: ").
struct Command {
  const char* name;
  Run run;
  const char* usage;
};

const std::vector<Command>& Commands() {
  using namespace turnova::tool;
  static const std::vector<Command> commands = {
      {"info", RunInfo, "turnova-tool info FILE\n"},
      {"decode", RunDecode, "turnova-tool decode FILE [--from MS] [--wav]\n"},
      {"render", RunRender,
       "turnova-tool render FILE --out OUT.wav [--volume V] [--pan P] [--frequency F]\n"
       "                           [--loop-ms N] [--key-lock [--high-quality]]\n"
       "                           [--eq LOW,MID,HIGH] [--filter F]\n"},
      {"devices", RunDevices, "turnova-tool devices\n"},
      {"play", RunPlay, "turnova-tool play FILE [--device N] [--stats]\n"},
      {"deck", RunDeck,
       "turnova-tool deck FILE [--deck A|B] [--device N] [--frequency F] [--from MS]\n"
       "                         [--cue-device N] [--out OUT.wav] [--stats]\n"
       "                         [--key-lock [--high-quality]]\n"
       "                         [--broadcast icecast://USER:PASSWORD@HOST:PORT/MOUNT "
       "[--quality Q]]\n"},
      {"preview", RunPreview, "turnova-tool preview FILE [--device N] [--out OUT.wav]\n"},
      {"mixer", RunMixer, "turnova-tool mixer\n"},
      {"automix", RunAutomix,
       "turnova-tool automix LIST_A LIST_B --out MIX.EXT [--mix-time MS] [--crossfader P]\n"
       "                            [--minutes M]\n"},
      {"capture", RunCapture,
       "turnova-tool capture (--drive MOUNT | --dir DIR) [--wav] [--mp3] [--clips]\n"},
      // The tracks are analysed as the order needs them.
      {"playlist",
       [](const auto& args) {
         const turnova::AnalysingTrackSource analysis;
         return RunPlaylist(args, analysis);
       },
       "turnova-tool playlist FILE [--harmonic]\n"},
      {"collection", RunCollection,
       "turnova-tool collection [--db FILE] scan DIR...\n"
       "       turnova-tool collection [--db FILE] list [--search TEXT] [--sort COLUMN]\n"
       "       turnova-tool collection [--db FILE] analyze [--jobs N]\n"},
      {"controllers", RunControllers, "turnova-tool controllers [--check MAPPING.json]\n"},
      {"analyze", RunAnalyze, "turnova-tool analyze [--jobs N] FILE...\n"},
  };
  return commands;
}

// The usage of every command, or of `only` when it is given.
std::string Usage(const Command* only = nullptr) {
  std::string usage;
  for (const Command& command : Commands()) {
    if (only != nullptr && only != &command) continue;
    usage += (usage.empty() ? "usage: " : "       ") + std::string(command.usage);
  }
  if (only == nullptr) {
    usage +=
        "       turnova-tool [COMMAND] --help\n"
        "       turnova-tool --version\n"
        "A command's options end at \"--\": what follows it is taken as it stands.\n";
  }
  return usage;
}

// The exit status of a command line the tool does not understand; a command that fails exits 1.
constexpr int kUsageError = 2;

bool AsksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Asked for, an answer goes to standard output, and is a success.
int Answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || AsksForHelp(args[0])) return Answer(Usage());
  if (args[0] == "--version") return Answer(std::string(turnova::kApplicationTitle) + "\n");
  const auto command = std::find_if(Commands().begin(), Commands().end(),
                                    [&](const Command& c) { return args[0] == c.name; });
  if (command == Commands().end()) {
    std::fprintf(stderr, "turnova-tool: unknown command '%s'\n%s", args[0].c_str(),
                 Usage().c_str());
    return kUsageError;
  }
  const std::vector<std::string> commandArgs(args.begin() + 1, args.end());
  const auto optionsEnd =
      std::find(commandArgs.begin(), commandArgs.end(), turnova::tool::kEndOfOptions);
  if (std::find_if(commandArgs.begin(), optionsEnd, AsksForHelp) != optionsEnd) {
    return Answer(Usage(&*command));
  }
  turnova::InitializeDecoders();
  int status = 1;
  try {
    status = command->run(commandArgs);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "turnova-tool: %s\n%s", error.what(), Usage(&*command).c_str());
    status = kUsageError;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", turnova::tool::ForTerminal(error.what()).c_str());
  }
  turnova::ReleaseDecoders();
  return status;
}
