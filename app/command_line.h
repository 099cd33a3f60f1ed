#pragma once

#include <optional>
#include <string>
#include <vector>

namespace turnova {

// The program's command line: `sorvelo-turnova [LIST_A [LIST_B]]`, `--help`, `--version`.

// Answers --help (-h) and --version (-v) on standard output, before any window or connection to
// a display exists; returns the exit status then, nothing when the program is to start.
std::optional<int> answer_without_window(int argc, char** argv);

// The playlists named in argv after Qt has taken its own options: at most two, one for each deck.
// An option of ours nobody knows is reported with the usage on standard error; the exit status is
// returned then.
struct StartPlaylists {
  std::vector<std::string> files;
  std::optional<int> exitStatus;
};
StartPlaylists start_playlists(int argc, char** argv);

}  // namespace turnova
