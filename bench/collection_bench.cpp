// The collection: a cold scan of 20,000 tagged files in five formats, an unchanged rescan against
// find over the same tree, and the search over 100,000 tracks through the trigram index against
// a plain look through every row's folded text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "bench/timed_run.h"
#include "library/collection_scan.h"
#include "library/collection_store.h"
#include "library/sqlite_statement.h"

namespace turnova::bench {

namespace {

double Seconds(const std::chrono::steady_clock::duration& span) {
  return std::chrono::duration<double>(span).count();
}

// 20,000 short tagged files, 4,000 of each of five formats, in 400 album folders under 40
// artists. Each format's file is encoded and tagged once by ffmpeg, then copied.
class TaggedTree {
 public:
  static constexpr int kFiles = 20000;

  TaggedTree() : root_(ScratchFolder("turnova-collection-bench")) {
    const struct {
      const char* extension;
      const char* codec;
    } formats[] = {{"mp3", "libmp3lame"},
                   {"flac", "flac"},
                   {"ogg", "libvorbis"},
                   {"m4a", "aac"},
                   {"wav", "pcm_s16le"}};
    std::vector<std::filesystem::path> samples;
    for (const auto& format : formats) {
      const std::filesystem::path sample = root_ / (std::string(".sample.") + format.extension);
      const std::string command =
          std::string("ffmpeg -v error -nostdin -y -f lavfi -i sine=duration=0.2 -c:a ") +
          format.codec +
          " -metadata artist='José Gonçalves' -metadata title='Canção do dia' "
          "-metadata album='Álbum' -metadata genre=Samba -metadata date=1999 '" +
          sample.string() + "'";
      if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
      samples.push_back(sample);
    }
    for (int k = 0; k < kFiles; ++k) {
      const std::filesystem::path album = root_ / "music" / ("Artist " + std::to_string(k / 500)) /
                                          ("Album " + std::to_string(k / 50));
      if (k % 50 == 0) std::filesystem::create_directories(album);
      const std::filesystem::path& sample = samples[k % samples.size()];
      std::filesystem::copy_file(
          sample, album / ("Track " + std::to_string(k) + sample.extension().string()));
    }
  }
  ~TaggedTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string music() const { return (root_ / "music").string(); }
  std::string database() const { return (root_ / "collection.sqlite").string(); }

 private:
  std::filesystem::path root_;
};

ScanSummary ScanInto(CollectionStore& store, const std::string& music) {
  store.AddFolder(music);
  const std::atomic<bool> cancel{false};
  return ScanCollection(store, cancel, {});
}

// cold_ms_per_file: a first scan into a new collection, per file (aim: at most 0.5);
// rescan_vs_find: unchanged rescans of the open collection, each run in turn with find listing
// the same tree, as a multiple of find (aim: at most 2). That is what "Atualizar" waits for: the
// window's scan keeps its collection open from one scan to the next. open_rescan_vs_find: the
// same with the collection's opening (and its check for damage) counted in, as the first scan
// after the console starts waits for it; rescan_vs_find_stat: the rescan against find printing
// each file's size and modification time, which asks the file system for what the rescan asks
// (plain find reads only the folders).
void BM_CollectionScan(benchmark::State& state) {
  constexpr int kRescans = 10;
  const TaggedTree tree;
  double coldSeconds = 0;
  double openSeconds = 0;
  double rescanSeconds = 0;
  double findSeconds = 0;
  double findStatSeconds = 0;
  for (auto _ : state) {
    std::filesystem::remove(tree.database());
    std::filesystem::remove(tree.database() + "-wal");
    std::filesystem::remove(tree.database() + "-shm");
    auto start = std::chrono::steady_clock::now();
    ScanSummary cold;
    {
      CollectionStore store(tree.database());
      cold = ScanInto(store, tree.music());
    }
    coldSeconds += Seconds(std::chrono::steady_clock::now() - start);
    if (cold.Added != TaggedTree::kFiles || !cold.Failure.empty()) {
      state.SkipWithError("the cold scan did not add every file");
      return;
    }
    const std::size_t tagged =
        CollectionStore(tree.database())
            .Query({"jose goncalves cancao do dia album samba", CollectionColumn::File, false})
            .size();
    if (tagged != TaggedTree::kFiles) {
      state.SkipWithError("the cold scan did not read every file's tags");
      return;
    }
    start = std::chrono::steady_clock::now();
    CollectionStore store(tree.database());
    openSeconds += Seconds(std::chrono::steady_clock::now() - start);
    // The rescan and its peers take turns, so a load on the machine weighs on them alike.
    for (int round = 0; round < kRescans; ++round) {
      findSeconds += TimedRun({"find", tree.music(), "-type", "f"});
      findStatSeconds += TimedRun({"find", tree.music(), "-type", "f", "-printf", "%s %T@\n"});
      start = std::chrono::steady_clock::now();
      const ScanSummary rescan = ScanInto(store, tree.music());
      rescanSeconds += Seconds(std::chrono::steady_clock::now() - start);
      if (rescan.Added + rescan.Updated + rescan.Removed != 0) {
        state.SkipWithError("the rescan found changes");
        return;
      }
    }
  }
  const double runs = static_cast<double>(state.iterations());
  const double rescans = runs * kRescans;
  state.counters["cold_ms_per_file"] = coldSeconds * 1000 / runs / TaggedTree::kFiles;
  state.counters["rescan_ms"] = rescanSeconds * 1000 / rescans;
  state.counters["find_ms"] = findSeconds * 1000 / rescans;
  state.counters["find_stat_ms"] = findStatSeconds * 1000 / rescans;
  state.counters["rescan_vs_find"] = rescanSeconds / findSeconds;
  state.counters["rescan_vs_find_stat"] = rescanSeconds / findStatSeconds;
  state.counters["open_rescan_vs_find"] =
      (openSeconds / runs + rescanSeconds / rescans) / (findSeconds / rescans);
}
BENCHMARK(BM_CollectionScan)->Unit(benchmark::kMillisecond)->Iterations(2);

// A collection of 100,000 tracks of made-up names, one artist in a hundred called José.
class LargeCollection {
 public:
  static constexpr int kTracks = 100000;

  LargeCollection() : root_(ScratchFolder("turnova-collection-search")) {
    CollectionStore store(database());
    SqliteTransaction transaction(store.Connection());
    const char* words[] = {"amor", "noite",   "samba", "luar",  "mar",    "coração", "dança", "rio",
                           "sol",  "saudade", "festa", "vento", "canção", "estrela", "baile"};
    CollectionTrack track;
    track.Format = "MP3";
    track.Size = 4000000;
    for (int k = 0; k < kTracks; ++k) {
      track.Path = "/home/dj/Música/Artist " + std::to_string(k / 100) + "/Album " +
                   std::to_string(k / 10) + "/" + std::to_string(k) + " faixa.mp3";
      track.Artist =
          k % 100 == 0 ? "José " + std::to_string(k) : "Artist " + std::to_string(k / 100);
      track.Title =
          std::string(words[k % 15]) + " " + words[(k / 15) % 15] + " " + std::to_string(k);
      track.Album = "Album " + std::to_string(k / 10);
      track.Genre = words[(k / 7) % 15];
      store.PutTrack(track);
    }
    transaction.commit();
  }
  ~LargeCollection() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string database() const { return (root_ / "collection.sqlite").string(); }

 private:
  std::filesystem::path root_;
};

const LargeCollection& Large() {
  static const LargeCollection collection;
  return collection;
}

// search_ms: the mean of one keystroke's query, as typing "josé" then " 4" goes, rows read and
// sorted by artist (aim: at most 10), once the first search has read the folded texts into
// memory (first_search_ms); scan_ms: SQLite looking for the same words in every row's folded
// text, the peer the trigram index and the texts in memory were chosen against.
void BM_CollectionSearch(benchmark::State& state) {
  const CollectionStore store(Large().database());
  const std::vector<std::string> keystrokes = {"j", "jo", "jos", "josé", "josé ", "josé 4"};
  double searchSeconds = 0;
  double scanSeconds = 0;
  std::size_t rows = 0;
  const auto first = std::chrono::steady_clock::now();
  store.Query({"zz", CollectionColumn::Artist, false});
  state.counters["first_search_ms"] = Seconds(std::chrono::steady_clock::now() - first) * 1000;
  for (auto _ : state) {
    for (const std::string& text : keystrokes) {
      auto start = std::chrono::steady_clock::now();
      rows += store.Query({text, CollectionColumn::Artist, false}).size();
      searchSeconds += Seconds(std::chrono::steady_clock::now() - start);
      start = std::chrono::steady_clock::now();
      SqliteStatement scan(store.Connection(),
                           "SELECT count(*) FROM track_search WHERE instr(folded, ?) > 0");
      scan.bindText(1, text == "josé" ? "jose" : "j");
      scan.step();
      benchmark::DoNotOptimize(scan.integer(0));
      scanSeconds += Seconds(std::chrono::steady_clock::now() - start);
    }
  }
  const double queries = static_cast<double>(state.iterations() * keystrokes.size());
  state.counters["search_ms"] = searchSeconds * 1000 / queries;
  state.counters["scan_ms"] = scanSeconds * 1000 / queries;
  state.counters["rows"] = static_cast<double>(rows) / queries;
}
BENCHMARK(BM_CollectionSearch)->Unit(benchmark::kMillisecond);

// open_ms: opening the collection of 100,000 tracks, its check for damage included.
void BM_CollectionOpen(benchmark::State& state) {
  const std::string database = Large().database();
  for (auto _ : state) {
    const CollectionStore store(database);
    benchmark::DoNotOptimize(store.ReadOnly());
  }
}
BENCHMARK(BM_CollectionOpen)->Unit(benchmark::kMillisecond);

// Every one of the 100,000 tracks read and sorted by artist, as a view without a search asks.
void BM_CollectionAllRows(benchmark::State& state) {
  const CollectionStore store(Large().database());
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.Query({"", CollectionColumn::Artist, false}).size());
  }
}
BENCHMARK(BM_CollectionAllRows)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
