#pragma once

#include <optional>
#include <string>
#include <vector>

namespace turnova {

// The program's command line: `sorvelo-turnova [--record FILE] [--broadcast URL]
// [--cue-device NAME]
// [--library] [--stats] [LIST_A [LIST_B]]`, `--help`, `--version`.

// Answers --help (-h) and --version (-v) on standard output, before any window or connection to
// a display exists; returns the exit status then, nothing when the program is to start.
std::optional<int> answer_without_window(int argc, char** argv);

// What argv asks for after Qt has taken its own options: the playlists, at most two, one for
// each deck, the file the set is recorded to and the Icecast address it is streamed to from the
// start, and the headphones' device. An option nobody knows, a file that cannot be recorded or an
// address that is not one is reported on standard error (the password masked); the exit status
// is returned then.
struct StartOptions {
  std::vector<std::string> files;
  std::optional<std::string> record;
  std::optional<std::string> broadcast;
  std::optional<std::string> cueDevice;
  // --new-instance: a console of its own even when one already runs in this session.
  bool newInstance = false;
  // --library: the window "Biblioteca" opens with the console.
  bool library = false;
  // --stats: the decks' underruns and what their displays show, printed as the console closes.
  bool stats = false;
  std::optional<int> exitStatus;
};
StartOptions start_options(int argc, char** argv);

}  // namespace turnova
