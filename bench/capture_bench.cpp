// A whole-drive capture by turnova-tool against find listing the same tree, side by side in one
// run: a two-level tree of 10,000 files in 200 folders.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "bench/timed_run.h"

namespace turnova::bench {

namespace {

// 20 top-level folders with 9 subfolders each: 200 folders of 50 files, 10,000 in all.
class GeneratedTree {
 public:
  GeneratedTree() {
    root_ = ScratchFolder("turnova-capture-bench");
    for (int top = 0; top < 20; ++top) {
      const std::filesystem::path topDir = root_ / ("Artist " + std::to_string(top));
      fill(topDir);
      for (int sub = 0; sub < 9; ++sub) fill(topDir / ("Album " + std::to_string(sub)));
    }
  }
  ~GeneratedTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string root() const { return root_.string(); }

 private:
  static void fill(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (int track = 0; track < 50; ++track)
      std::ofstream(folder / ("Track " + std::to_string(track) + ".mp3")) << "x";
  }
  std::filesystem::path root_;
};

// capture_vs_find: the capture's time as a multiple of find's (aim: at most 3);
// capture_seconds: the capture alone (aim: under 1).
void BM_CaptureVsFind(benchmark::State& state) {
  const GeneratedTree tree;
  double captureSeconds = 0;
  double findSeconds = 0;
  for (auto _ : state) {
    // Alternate which goes first, so neither always finds the caches warmed by the other.
    const bool captureFirst = state.iterations() % 2 == 0;
    for (int pass = 0; pass < 2; ++pass) {
      if ((pass == 0) == captureFirst)
        captureSeconds += TimedRun({TURNOVA_TOOL_PATH, "capture", "--drive", tree.root(), "--mp3"});
      else
        findSeconds += TimedRun({"find", tree.root(), "-type", "f", "-iname", "*.mp3"});
    }
  }
  state.counters["capture_vs_find"] = captureSeconds / findSeconds;
  state.counters["capture_seconds"] = captureSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CaptureVsFind)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
