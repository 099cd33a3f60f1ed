#include "app/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/application.h"
#include "recording/broadcast_address.h"
#include "recording/sound_file.h"

namespace turnova {
namespace {

constexpr char kUsage[] =
    "usage: sorvelo-turnova [--record FILE] [--broadcast URL] [--cue-device NAME]\n"
    "                       [--library] [--stats] [--new-instance] [LIST_A [LIST_B]]\n"
    "       sorvelo-turnova --help | --version\n"
    "Opens the playlist files LIST_A and LIST_B (.ipk, .m3u or .m3u8) into deck A and deck B.\n"
    "--record FILE records what the decks play from the start, as WAV, FLAC, Ogg Vorbis or MP3\n"
    "by the extension of FILE (.wav, .flac, .ogg, .mp3).\n"
    "--broadcast icecast://USER:PASSWORD@HOST:PORT/MOUNT streams what the decks play to an\n"
    "Icecast server, as Ogg Vorbis (MOUNT ending .ogg) or MP3 (.mp3). Leave PASSWORD out of the\n"
    "URL to take it from the environment variable TURNOVA_BROADCAST_PASSWORD.\n"
    "--cue-device NAME plays the preview on the headphones' device NAME, as turnova-tool\n"
    "devices lists it, instead of in the room.\n"
    "--library opens the window \"Biblioteca\", the collection of every track under the music\n"
    "folders, with the console.\n"
    "--stats prints, as the console closes, the decks' underruns (underruns=N) and what each\n"
    "deck's display shows of its track's tempo and key (deckA=..., deckB=...), and how far the\n"
    "background analysis of the collection came (analysis=...).\n"
    "One console runs per session: a later start hands its lists to it and ends.\n"
    "--new-instance starts another console all the same.\n"
    "Options end at \"--\": what follows are playlists, even names that start with \"-\".\n";

// The exit status of a command line the program does not understand.
constexpr int kUsageError = 2;

bool is(const char* argument, const char* longName, const char* shortName) {
  return std::strcmp(argument, longName) == 0 || std::strcmp(argument, shortName) == 0;
}

// "--" ends the options: what follows names playlists, even a name that starts with "-".
bool ends_options(const char* argument) { return std::strcmp(argument, "--") == 0; }

}  // namespace

std::optional<int> answer_without_window(int argc, char** argv) {
  for (int i = 1; i < argc && !ends_options(argv[i]); ++i) {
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

StartOptions start_options(int argc, char** argv) {
  StartOptions start;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    if (optionsEnded) {
      files.emplace_back(argv[i]);
    } else if (ends_options(argv[i])) {
      optionsEnded = true;
    } else if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
      start.record = argv[++i];
    } else if (std::strcmp(argv[i], "--cue-device") == 0 && i + 1 < argc) {
      start.cueDevice = argv[++i];
    } else if (std::strcmp(argv[i], "--broadcast") == 0 && i + 1 < argc) {
      start.broadcast = argv[++i];
    } else if (std::strcmp(argv[i], "--new-instance") == 0) {
      start.newInstance = true;
    } else if (std::strcmp(argv[i], "--library") == 0) {
      start.library = true;
    } else if (std::strcmp(argv[i], "--stats") == 0) {
      start.stats = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "sorvelo-turnova: unknown option '%s'\n%s", argv[i], kUsage);
      start.exitStatus = kUsageError;
      return start;
    } else {
      files.emplace_back(argv[i]);
    }
  }
  // Nothing plays before the recording and the broadcast are known to be possible.
  if (start.record) {
    if (const std::optional<std::string> problem = RecordingPathProblem(*start.record)) {
      std::fprintf(stderr, "sorvelo-turnova: %s\n", problem->c_str());
      start.exitStatus = kUsageError;
      return start;
    }
    // An earlier set (a launcher's fixed name) is never replaced: the recording goes beside it.
    if (const std::string free = FreeRecordingPath(*start.record); free != *start.record) {
      std::fprintf(stderr, "sorvelo-turnova: %s já existe: a gravação vai para %s\n",
                   start.record->c_str(), free.c_str());
      start.record = free;
    }
  }
  if (start.broadcast) {
    std::string error;
    if (!ParseBroadcastAddress(*start.broadcast, std::getenv(kBroadcastPasswordVariable), error)) {
      std::fprintf(stderr, "sorvelo-turnova: %s\n", error.c_str());
      start.exitStatus = kUsageError;
      return start;
    }
  }
  // One list for each deck; a console already running takes them the same way.
  for (std::size_t extra = 2; extra < files.size(); ++extra)
    std::fprintf(stderr, "sorvelo-turnova: one playlist for each deck; '%s' is left out\n",
                 files[extra].c_str());
  start.files.assign(files.begin(), files.begin() + std::min<std::size_t>(files.size(), 2));
  return start;
}

}  // namespace turnova
