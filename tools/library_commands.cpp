/*
 * Implements two commands that print to standard output and keep notices on standard error. One
 * fills a catalog from a drive or a directory and prints it as tab-separated rows; the other reads
 * a playlist and prints its paths, optionally reordered by harmony. Both flush at the end, so that
 * a failed write becomes an exception.
 */
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/harmonic_order.h"
#include "common/funcoes.h"
#include "library/capture.h"
#include "library/escaped_text.h"
#include "library/playlist_file.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"
#include "tools/tool_output.h"

namespace turnova::tool {

namespace {}  // namespace

int RunCapture(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--drive", "--dir"}, {"--wav", "--mp3", "--clips"});
  const std::optional<std::string> drive = arguments.text("--drive");
  const std::optional<std::string> directory = arguments.text("--dir");
  // The two has_value() results are equal when both options are given or neither is, so exactly
  // one source gets past this check.
  if (!arguments.positional().empty() || drive.has_value() == directory.has_value())
    throw std::invalid_argument("one of --drive MOUNT and --dir DIR is needed");
  const std::string mask =
      capture_mask(arguments.has("--wav"), arguments.has("--mp3"), arguments.has("--clips"));
  if (mask.empty()) throw std::invalid_argument("capture needs --wav, --mp3 or --clips");

  DirectoryList directories;
  FileList files;
  Catalog catalog;
  Capture capture{directories, files, catalog, {}};
  // Set before the capture starts, because entries are skipped while it runs; standard error keeps
  // these lines out of the rows.
  capture.events.OnSkipped = [](const std::string& skipped, const std::string& reason) {
    PrintLine(stderr, "skipped " + skipped + ": " + reason);
  };
  std::int32_t count = 0;
  if (drive) {
    capture_drive(capture, *drive, mask, count);
  } else {
    capture_directory(capture, *directory, mask, count);
  }
  std::string rows;
  // The catalog is read from 1 up to and including count, so a count of 0 prints no rows.
  for (int k = 1; k <= count; ++k) {
    const CatalogEntry& entry = catalog[k];
    // A name may hold any byte but "/" and NUL; escaped, one entry is always one row.
    rows += preenche_zeros(entry.Counter, 6) + "\t" + escaped_text(entry.DisplayName) + "\t" +
            escaped_text(entry.Address) + "\n";
  }
  std::fwrite(rows.data(), 1, rows.size(), stdout);
  // A full list is only a notice: the rows already gathered are printed and the command still
  // returns 0.
  if (capture.scanListFull) PrintLine(stderr, kScanListFullMessage);
  if (capture.catalogFull) PrintLine(stderr, kCatalogFullMessage);
  if (std::fflush(stdout) != 0) throw std::runtime_error("Cannot write to standard output");
  return 0;
}

int RunPlaylist(const std::vector<std::string>& args, const TrackAnalysisSource& analysis) {
  const Arguments arguments(args, {}, {"--harmonic"});
  if (arguments.positional().size() != 1) throw std::invalid_argument("one FILE is needed");
  const PlaylistRead read = read_playlist(arguments.positional().front());
  if (read.result != PlaylistRead::Result::Ok) {
    PrintLine(stderr, ForTerminal(read.message));
    return 1;
  }
  std::vector<std::string> paths = read.paths;
  // As "Ordenar por tom e BPM" orders the list just opened: its first song, the one loaded,
  // stays, and the others follow it.
  if (arguments.has("--harmonic") && paths.size() > 1) {
    // A copy, because the loop below overwrites paths while still reading from the old order.
    const std::vector<std::string> coming(paths.begin() + 1, paths.end());
    const std::vector<std::size_t> order = HarmonicOrderOfPaths(analysis, paths.front(), coming);
    // Each order value indexes coming, which starts at the second song: with paths A, B, C, D and
    // order 2, 0, 1 the result is A, D, B, C.
    for (std::size_t k = 0; k < order.size(); ++k) paths[k + 1] = coming[order[k]];
  }
  for (const std::string& path : paths) PrintLine(stdout, path);
  if (!read.notice.empty()) PrintLine(stderr, ForTerminal(read.notice));
  if (std::fflush(stdout) != 0) throw std::runtime_error("Cannot write to standard output");
  return 0;
}

}  // namespace turnova::tool
