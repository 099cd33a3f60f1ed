// turnova-tool automix on two lists of ten 3-minute tracks: an hour of Auto Mix rendered by the
// console in virtual time, as a multiple of real time; plain, on MP3s, and beat-matched at one
// loudness without silences, on click tracks of 124 and 120 BPM.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include <cmath>
#include <vector>

#include "bench/bench_media.h"
#include "bench/timed_run.h"
#include "engine/wave_file.h"

namespace turnova::bench {

namespace {

constexpr int kTracksPerList = 10;

// Three minutes of a 44100 Hz stereo click track at `bpm`, with a second of silence at each end.
void WriteClicks(const std::filesystem::path& path, double bpm) {
  constexpr std::size_t kFrames = 180 * 44100;
  std::vector<std::int16_t> samples(2 * kFrames, 0);
  for (double beat = 44100; beat < kFrames - 2 * 44100; beat += 60 * 44100 / bpm) {
    const auto start = static_cast<std::size_t>(beat);
    for (std::size_t i = 0; i < 400; ++i) {
      const auto value = static_cast<std::int16_t>(12000 * std::sin(i * 0.3) * (1 - i / 400.0));
      samples[2 * (start + i)] = samples[2 * (start + i) + 1] = value;
    }
  }
  WriteWaveFile(path.string(), PcmFormat(44100, 2, 16), samples.data(), samples.size() * 2);
}

// The two playlists, each of ten names for one track of its deck, in a directory that goes with
// them.
class Playlists {
 public:
  Playlists(const std::string& trackA, const std::string& trackB) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "turnova-automix-bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    for (const char* deck : {"a", "b"}) {
      const std::filesystem::path source = deck[0] == 'a' ? trackA : trackB;
      std::ofstream list(dir_ / (std::string(deck) + ".IPK"), std::ios::binary);
      for (int i = 0; i < kTracksPerList; ++i) {
        const std::filesystem::path track =
            dir_ / (deck + std::to_string(i) + source.extension().string());
        std::filesystem::create_hard_link(source, track);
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

// A `name=N` milliseconds line of the tool's output, in seconds; 0 when there is none.
double OutputSeconds(const std::string& output, const std::string& name) {
  std::ifstream file(output);
  std::stringstream text;
  text << file.rdbuf();
  std::smatch match;
  const std::string all = text.str();
  if (!std::regex_search(all, match, std::regex(name + "=([0-9]+)"))) return 0;
  return std::stod(match[1]) / 1000;
}

double HeardSeconds(const std::string& output) {
  const double heard = OutputSeconds(output, "heard_ms");
  if (heard == 0) throw std::runtime_error("no heard_ms in the tool's output");
  return heard;
}

// times_real_time: seconds of the session heard per second of the run (aim: at least 50). The
// mix is written as a WAV file beside the lists, as a user's would be, and removed after each run.
void BM_AutomixTwoListsOfTen(benchmark::State& state) {
  if (ThreeMinuteMp3().empty()) {
    state.SkipWithError("lame is not available");
    return;
  }
  const Playlists lists(ThreeMinuteMp3(), ThreeMinuteMp3());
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

// times_real_time: the same with --beats --level --skip-silence on click tracks (aim: at least
// 300), counted over the mix only: the tracks' analysis before it (analysed_ms, once per track,
// as the collection would have it stored) is reported apart as analysis_seconds.
void BM_BeatMatchedAutomixTwoListsOfTen(benchmark::State& state) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "turnova-click-tracks.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path clicks = pattern;
  WriteClicks(clicks / "a.wav", 124);
  WriteClicks(clicks / "b.wav", 120);
  {
    const Playlists lists((clicks / "a.wav").string(), (clicks / "b.wav").string());
    const std::string output = lists.file("output.txt");
    const std::string mix = lists.file("mix.wav");
    double mixSeconds = 0;
    double analysisSeconds = 0;
    double heardSeconds = 0;
    for (auto _ : state) {
      const double run =
          TimedRun({TURNOVA_TOOL_PATH, "automix", lists.file("a.IPK"), lists.file("b.IPK"), "--out",
                    mix, "--beats", "--level", "--skip-silence"},
                   output);
      const double analysis = OutputSeconds(output, "analysed_ms");
      analysisSeconds += analysis;
      mixSeconds += run - analysis;
      heardSeconds += HeardSeconds(output);
      std::filesystem::remove(mix);
    }
    state.counters["times_real_time"] = heardSeconds / mixSeconds;
    state.counters["analysis_seconds"] = analysisSeconds / static_cast<double>(state.iterations());
    state.counters["heard_seconds"] = heardSeconds / static_cast<double>(state.iterations());
  }
  std::filesystem::remove_all(clicks);
}
BENCHMARK(BM_BeatMatchedAutomixTwoListsOfTen)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
