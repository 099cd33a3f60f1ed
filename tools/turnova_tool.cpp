// turnova-tool: the audio engine from the command line, for diagnostics and for checking the
// engine from outside.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audioio.h"
#include "tools/commands.h"

namespace {

constexpr const char* kUsage =
    "usage: turnova-tool info FILE\n"
    "       turnova-tool decode FILE [--from MS] [--wav]\n"
    "       turnova-tool render FILE --out OUT.wav [--volume V] [--pan P] [--frequency F]\n"
    "                           [--loop-ms N] [--key-lock]\n"
    "       turnova-tool devices\n"
    "       turnova-tool play FILE [--device N] [--stats]\n"
    "       turnova-tool deck FILE [--deck A|B] [--device N] [--frequency F] [--from MS]\n"
    "                         [--cue-device N] [--out OUT.wav] [--stats] [--key-lock]\n"
    "                         [--broadcast icecast://USER:PASSWORD@HOST:PORT/MOUNT [--quality Q]]\n"
    "       turnova-tool preview FILE [--device N] [--out OUT.wav]\n"
    "       turnova-tool mixer\n"
    "       turnova-tool automix LIST_A LIST_B --out MIX.EXT [--mix-time MS] [--crossfader P]\n"
    "                            [--minutes M]\n"
    "       turnova-tool capture (--drive MOUNT | --dir DIR) [--wav] [--mp3] [--clips]\n"
    "       turnova-tool playlist FILE\n"
    "       turnova-tool [COMMAND] --help\n";

// The exit status of a command line the tool does not understand; a command that fails exits 1.
constexpr int kUsageError = 2;

// The engine's messages put a carriage return between the failure and its explanation.
std::string ForTerminal(std::string message) {
  std::replace(message.begin(), message.end(), '\r', '\n');
  return message;
}

}  // namespace

int main(int argc, char** argv) {
  using Command = std::function<int(const std::vector<std::string>&)>;
  const std::map<std::string, Command> commands = {
      {"info", turnova::tool::RunInfo},         {"decode", turnova::tool::RunDecode},
      {"render", turnova::tool::RunRender},     {"devices", turnova::tool::RunDevices},
      {"play", turnova::tool::RunPlay},         {"deck", turnova::tool::RunDeck},
      {"mixer", turnova::tool::RunMixer},       {"capture", turnova::tool::RunCapture},
      {"playlist", turnova::tool::RunPlaylist}, {"automix", turnova::tool::RunAutomix},
      {"preview", turnova::tool::RunPreview},
  };
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Asked for, the usage is the answer: on standard output, and a success.
  const auto usage = [] {
    std::fputs(kUsage, stdout);
    return 0;
  };
  if (args.empty() || args[0] == "--help" || args[0] == "-h") return usage();
  const auto command = commands.find(args[0]);
  if (command == commands.end()) {
    std::fprintf(stderr, "turnova-tool: unknown command '%s'\n%s", args[0].c_str(), kUsage);
    return kUsageError;
  }
  if (std::find(args.begin() + 1, args.end(), "--help") != args.end()) return usage();
  turnova::InitializeDecoders();
  int status = 1;
  try {
    status = command->second(std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "turnova-tool: %s\n%s", error.what(), kUsage);
    status = kUsageError;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", ForTerminal(error.what()).c_str());
  }
  turnova::ReleaseDecoders();
  return status;
}
