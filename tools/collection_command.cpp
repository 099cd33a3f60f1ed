// turnova-tool collection: the collection's folders scanned, its tracks listed and analysed.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analysis_service.h"
#include "library/collection_scan.h"
#include "library/collection_store.h"
#include "library/escaped_text.h"
#include "tools/collection_analyze.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"
#include "tools/tool_output.h"

namespace turnova::tool {

namespace {

// A number as the list prints it: empty when nothing is known.
std::string Known(std::int64_t value) { return value == 0 ? "" : std::to_string(value); }

// Zero and negative tempos give an empty field. Others keep two decimals whatever their value, so
// 128 prints as 128.00.
std::string KnownBpm(double bpm) {
  if (bpm <= 0) return "";
  std::ostringstream text;
  text.precision(2);
  text << std::fixed << bpm;
  return text.str();
}

// The tempo and key a track is known by: its analysis, else its tags.
std::string Bpm(const CollectionTrack& track) {
  // An analysis that holds no tempo does not hide the tag: with an analysed Bpm of 0 and a TagBpm
  // of 128, the list shows 128.00.
  return KnownBpm(track.Analysis && track.Analysis->Bpm > 0 ? track.Analysis->Bpm : track.TagBpm);
}

// An analysed key is spelled by KeyName, while the tag's text is passed on as it stands, so the
// column can mix spellings.
std::string Key(const CollectionTrack& track) {
  if (track.Analysis && track.Analysis->Key) return KeyName(*track.Analysis->Key);
  return track.TagKey;
}

int Scan(CollectionStore& store, const std::vector<std::string>& folders) {
  if (folders.empty()) throw std::invalid_argument("scan needs at least one DIR");
  // Every folder is checked before the first is added, so one bad name leaves the collection's
  // folders as they were. The error_code overload makes a path that cannot be examined count as
  // missing instead of raising a filesystem error.
  for (const std::string& folder : folders) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
      throw std::runtime_error("A pasta " + folder + " não existe.");
  }
  // Ends without a message of its own; RunCollection has already printed the store's notice if
  // there was one.
  if (store.ReadOnly()) return 1;
  for (const std::string& folder : folders) store.AddFolder(folder);

  // The progress is for a person watching: on a terminal, a few times a second, on one line.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  // Starting from the present moment keeps the first 100 ms silent, so a very short scan shows no
  // progress at all.
  auto shown = std::chrono::steady_clock::now();
  bool progressShown = false;
  ScanListener listener;
  listener.OnProgress = [&](const ScanProgress& progress) {
    if (!terminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - shown < std::chrono::milliseconds(100)) return;
    shown = now;
    progressShown = true;
    // The carriage return goes back to the start of the line and the escape sequence clears the
    // rest, so a shorter text leaves nothing of a longer one behind.
    std::fprintf(stderr, "\r%s\033[K", ScanProgressText(progress).c_str());
  };
  listener.OnNotice = [&](const std::string& notice) {
    // The progress line has no newline, so it is wiped first; otherwise the notice would be
    // written over it.
    if (progressShown) std::fputs("\r\033[K", stderr);
    PrintLine(stderr, ForTerminal(notice));
  };
  // ScanCollection needs a flag to watch, but this one is constant, so the command never cancels a
  // scan through it.
  const std::atomic<bool> cancel{false};
  const ScanSummary summary = ScanCollection(store, cancel, listener);
  if (progressShown) std::fputs("\r\033[K", stderr);
  PrintLine(stdout, "tracks=" + std::to_string(summary.Tracks) +
                        " added=" + std::to_string(summary.Added) +
                        " updated=" + std::to_string(summary.Updated) +
                        " removed=" + std::to_string(summary.Removed));
  if (!summary.Failure.empty()) PrintLine(stderr, ForTerminal(summary.Failure));
  return summary.Failure.empty() ? 0 : 1;
}

void List(const CollectionStore& store, const Arguments& arguments) {
  CollectionQuery query;
  query.Search = arguments.text("--search").value_or("");
  if (const std::optional<std::string> sort = arguments.text("--sort")) {
    // An unknown column raises before the header is built, so standard output stays empty.
    const std::optional<CollectionColumn> column = ParseCollectionColumn(*sort);
    if (!column) throw std::invalid_argument("unknown --sort column: " + *sort);
    query.SortBy = *column;
  }
  std::string rows = "file\tartist\ttitle\talbum\tgenre\tyear\tduration_ms\tbpm\tkey\n";
  for (const CollectionTrack& track : store.Query(query)) {
    rows += escaped_text(track.Path) + "\t" + escaped_text(track.Artist) + "\t" +
            escaped_text(track.Title) + "\t" + escaped_text(track.Album) + "\t" +
            escaped_text(track.Genre) + "\t" + Known(track.Year) + "\t" + Known(track.DurationMs) +
            "\t" + Bpm(track) + "\t" + escaped_text(Key(track)) + "\n";
  }
  // The whole table goes out in one write by its length, header included, so an empty result still
  // prints the column names.
  std::fwrite(rows.data(), 1, rows.size(), stdout);
}

}  // namespace

int RunCollection(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--db", "--search", "--sort", "--jobs"}, {});
  const std::vector<std::string>& positional = arguments.positional();
  if (positional.empty()) throw std::invalid_argument("scan, list or analyze is needed");
  const std::string& action = positional.front();
  const bool listing = action == "list";
  const bool analysing = action == "analyze";
  if (!listing && !analysing && action != "scan") {
    throw std::invalid_argument("unknown action: " + action);
  }
  // These option checks come before the store is opened, so a command line they refuse never
  // reaches the database. The name of the --sort column is checked later, in List.
  if (!analysing && arguments.has("--jobs"))
    throw std::invalid_argument("--jobs goes with analyze");
  // The range check covers the default too, and runs for each action. It also makes the later cast
  // to int lossless.
  const long long jobs = arguments.integer("--jobs", DefaultAnalysisWorkers());
  if (jobs < 1 || jobs > 1024) throw std::invalid_argument("--jobs takes 1 to 1024");
  if (analysing && positional.size() > 1) throw std::invalid_argument("analyze takes no DIR");
  if (!listing && (arguments.has("--search") || arguments.has("--sort")))
    throw std::invalid_argument("--search and --sort go with list");
  if (listing && positional.size() > 1) throw std::invalid_argument("list takes no DIR");

  CollectionStore store(arguments.text("--db").value_or(CollectionStore::DefaultPath()));
  if (!store.Notice().empty()) PrintLine(stderr, store.Notice());
  int status = 0;
  if (listing) {
    List(store, arguments);
  } else if (analysing) {
    status = AnalyseCollection(store, static_cast<int>(jobs));
  } else {
    // The first positional is the action and the rest are folders: "scan a b" passes a and b, and
    // "scan" alone passes an empty list, which Scan refuses.
    status = Scan(store, {positional.begin() + 1, positional.end()});
  }
  // Standard output is buffered, so a full disk may show only at this flush; raising here keeps
  // the command from returning success.
  if (std::fflush(stdout) != 0) throw std::runtime_error("Cannot write to standard output");
  return status;
}

}  // namespace turnova::tool
