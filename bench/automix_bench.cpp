// turnova-tool automix on two lists of ten 3-minute MP3s: an hour of Auto Mix rendered by the
// console in virtual time, as a multiple of real time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/bench_media.h"
#include "bench/timed_run.h"

namespace turnova::bench {

namespace {

constexpr int kTracksPerList = 10;

// The two playlists, each of ten names for one MP3, in a directory that goes with them.
class Playlists {
 public:
  explicit Playlists(const std::string& mp3) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "turnova-automix-bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    for (const char* deck : {"a", "b"}) {
      std::ofstream list(dir_ / (std::string(deck) + ".IPK"), std::ios::binary);
      for (int i = 0; i < kTracksPerList; ++i) {
        const std::filesystem::path track = dir_ / (deck + std::to_string(i) + ".mp3");
        std::filesystem::create_hard_link(mp3, track);
        list << track.string() << "\r\n";
      }
    }
  }
  ~Playlists() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string file(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

double HeardSeconds(const std::string& output) {
  std::ifstream file(output);
  std::stringstream text;
  text << file.rdbuf();
  std::smatch match;
  const std::string all = text.str();
  if (!std::regex_search(all, match, std::regex("heard_ms=([0-9]+)"))) {
    throw std::runtime_error("no heard_ms in the tool's output");
  }
  return std::stod(match[1]) / 1000;
}

// times_real_time: seconds of the session heard per second of the run (aim: at least 50). The
// mix is written as a WAV file beside the lists, as a user's would be, and removed after each run.
void BM_AutomixTwoListsOfTen(benchmark::State& state) {
  if (ThreeMinuteMp3().empty()) {
    state.SkipWithError("lame is not available");
    return;
  }
  const Playlists lists(ThreeMinuteMp3());
  const std::string output = lists.file("output.txt");
  const std::string mix = lists.file("mix.wav");
  double runSeconds = 0;
  double heardSeconds = 0;
  for (auto _ : state) {
    runSeconds += TimedRun(
        {TURNOVA_TOOL_PATH, "automix", lists.file("a.IPK"), lists.file("b.IPK"), "--out", mix},
        output);
    heardSeconds += HeardSeconds(output);
    std::filesystem::remove(mix);
  }
  state.counters["times_real_time"] = heardSeconds / runSeconds;
  state.counters["heard_seconds"] = heardSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AutomixTwoListsOfTen)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
