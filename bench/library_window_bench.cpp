// The window "Biblioteca" over a collection of 100,000 tracks: how long it takes to open (the
// collection's answer, the model and the first paint), how much memory the open window holds,
// and what a page of scrolling costs to paint.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/scratch_folder.h"
#include "library/collection_store.h"
#include "ui/library_window.h"

namespace turnova::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTracks = 100'000;

// A collection of kTracks tracks with every text a real one has, in a scratch folder in memory.
class GeneratedCollection {
 public:
  GeneratedCollection() {
    folder_ = ScratchFolder("turnova-library-bench");
    store = std::make_unique<CollectionStore>((folder_ / "collection.sqlite").string());
    sqlite3_exec(store->Connection(), "BEGIN", nullptr, nullptr, nullptr);
    for (int n = 0; n < kTracks; ++n) {
      const std::string artist = "Artista " + std::to_string(n % 2000) + " e os Ç";
      CollectionTrack track;
      track.Path = "/home/dj/Música/" + artist + "/Álbum " + std::to_string(n % 9) + "/" +
                   std::to_string(n) + " Faixa número " + std::to_string(n) + ".flac";
      track.Format = "FLAC";
      track.DurationMs = 180'000 + n % 120'000;
      track.Artist = artist;
      track.Title = "Faixa número " + std::to_string(n);
      track.Album = "Álbum " + std::to_string(n % 9) + " de " + artist;
      track.Genre = n % 3 == 0 ? "Samba" : "Música Eletrônica";
      track.Year = 1960 + n % 60;
      track.TagBpm = 90 + n % 60;
      track.TagKey = "8A";
      store->PutTrack(track);
    }
    sqlite3_exec(store->Connection(), "COMMIT", nullptr, nullptr, nullptr);
  }
  ~GeneratedCollection() {
    store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  CollectionTableModel::RowSource rows() const {
    return [this](const CollectionQuery& query) { return store->Rows(query); };
  }

  std::unique_ptr<CollectionStore> store;

 private:
  std::filesystem::path folder_;
};

const GeneratedCollection& Collection() {
  static const GeneratedCollection collection;
  return collection;
}

// Opens the window as the console does and paints it once.
std::unique_ptr<LibraryWindow> OpenWindow() {
  auto window = std::make_unique<LibraryWindow>(Collection().rows(), nullptr);
  window->show();
  window->Reload();
  window->repaint();
  QApplication::processEvents();
  return window;
}

// open_ms: from nothing to the window painted over its 100,000 rows (aim: at most 200).
void BM_LibraryWindowOpens(benchmark::State& state) {
  Collection();
  double seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<LibraryWindow> window = OpenWindow();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.counters["open_ms"] = 1000 * seconds / static_cast<double>(state.iterations());
  state.counters["rows"] = kTracks;
}
BENCHMARK(BM_LibraryWindowOpens)->Unit(benchmark::kMillisecond);

// sort_ms: a click on the header "Título" and then again, the rows asked for in that order each
// time and painted.
void BM_LibraryWindowSorts(benchmark::State& state) {
  std::unique_ptr<LibraryWindow> window = OpenWindow();
  Qt::SortOrder order = Qt::AscendingOrder;
  double seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    // What the header does on a click (the view's sortByColumn would ask for the order twice).
    window->table->horizontalHeader()->setSortIndicator(CollectionTableModel::Title, order);
    window->table->viewport()->repaint();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  }
  state.counters["sort_ms"] = 1000 * seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LibraryWindowSorts)->Unit(benchmark::kMillisecond);

// query_ms: the collection's answer alone, the rows in artist order as the table shows them (the
// window's first question).
void BM_CollectionAnswers(benchmark::State& state) {
  Collection();
  double seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(Collection().store->Rows(CollectionQuery{}));
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["query_ms"] = 1000 * seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CollectionAnswers)->Unit(benchmark::kMillisecond);

// The heap in use: the arenas' blocks and the large blocks malloc maps on their own (a table of
// 100,000 rows is one of those).
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// window_mb: the heap the open window holds for its 100,000 rows (aim: at most 100).
void BM_LibraryWindowMemory(benchmark::State& state) {
  Collection();
  double megabytes = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    std::unique_ptr<LibraryWindow> window = OpenWindow();
    const std::size_t after = HeapInUse();
    megabytes = static_cast<double>(after - before) / (1024.0 * 1024.0);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.counters["window_mb"] = megabytes;
}
BENCHMARK(BM_LibraryWindowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// page_ms: one page of scrolling through the 100,000 rows, painted (aim: well under a 16 ms
// frame); the pages are spread over the whole table, the last one included.
void BM_LibraryWindowScrolls(benchmark::State& state) {
  std::unique_ptr<LibraryWindow> window = OpenWindow();
  QScrollBar* bar = window->table->verticalScrollBar();
  int step = 0;
  double seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    bar->setValue(
        static_cast<int>(static_cast<long long>(bar->maximum()) * (step * 37 % 101) / 100));
    window->table->viewport()->repaint();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++step;
  }
  state.counters["page_ms"] = 1000 * seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LibraryWindowScrolls)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace turnova::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
