#include "app/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/application.h"

namespace turnova {
namespace {

constexpr char kUsage[] =
    "usage: sorvelo-turnova [LIST_A [LIST_B]]\n"
    "       sorvelo-turnova --help | --version\n"
    "Opens the playlist files LIST_A and LIST_B (.ipk, .m3u or .m3u8) into deck A and deck B.\n";

// The exit status of a command line the program does not understand.
constexpr int kUsageError = 2;

bool is(const char* argument, const char* longName, const char* shortName) {
  return std::strcmp(argument, longName) == 0 || std::strcmp(argument, shortName) == 0;
}

}  // namespace

std::optional<int> answer_without_window(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (is(argv[i], "--help", "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (is(argv[i], "--version", "-v")) {
      std::printf("%s\n", kApplicationTitle);
      return 0;
    }
  }
  return std::nullopt;
}

StartPlaylists start_playlists(int argc, char** argv) {
  StartPlaylists start;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "sorvelo-turnova: unknown option '%s'\n%s", argv[i], kUsage);
      start.exitStatus = kUsageError;
      return start;
    }
  }
  start.files.assign(argv + 1, argv + std::min(argc, 3));
  if (argc > 3) std::fputs(kUsage, stderr);
  return start;
}

}  // namespace turnova
