// The analysis of whole files, decoding included: WAV, MP3 and FLAC on one core, several files
// on several threads, and aubio's tempo tool on the same files as a peer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "analysis/track_analyser.h"
#include "bench/timed_run.h"
#include "engine/audioio.h"
#include "engine/wave_file.h"

namespace turnova::bench {

namespace {

constexpr double kSongSeconds = 180.0;

// A three-minute song-like signal at 44100 Hz stereo: a chord that changes every two seconds
// under a noise burst on each beat at 128 BPM, in WAV, MP3 (lame) and FLAC (ffmpeg), made once
// per run in a temporary directory that goes with the process.
class Songs {
 public:
  Songs() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "turnova-analysis-bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    constexpr std::uint32_t kRate = 44100;
    const auto frames = static_cast<std::size_t>(kSongSeconds * kRate);
    std::vector<std::int16_t> samples(frames * 2);
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      double value = 0;
      for (const int note : chords[static_cast<std::size_t>(t / 2) % 4]) {
        value += std::sin(2 * std::numbers::pi * 440.0 * std::pow(2.0, (note - 69) / 12.0) * t);
      }
      const double sinceBeat = std::fmod(t, 60.0 / 128);
      noise = noise * 1664525u + 1013904223u;
      value += std::exp(-sinceBeat * 40) * (static_cast<double>(noise >> 8) / (1 << 23) - 1.0);
      samples[2 * i] = samples[2 * i + 1] = static_cast<std::int16_t>(value * 6000);
    }
    wav_ = dir_ + "/song.wav";
    WriteWaveFile(wav_, PcmFormat(kRate, 2, 16), samples.data(), samples.size() * 2);
    if (std::system(("lame --quiet -b 192 '" + wav_ + "' '" + dir_ + "/song.mp3'").c_str()) == 0) {
      mp3_ = dir_ + "/song.mp3";
    }
    if (std::system(
            ("ffmpeg -loglevel quiet -i '" + wav_ + "' '" + dir_ + "/song.flac'").c_str()) == 0) {
      flac_ = dir_ + "/song.flac";
    }
  }
  ~Songs() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  Songs(const Songs&) = delete;
  Songs& operator=(const Songs&) = delete;

  // The song in each format there is; empty when one could not be made.
  std::vector<std::string> All() const {
    std::vector<std::string> all;
    for (const std::string* file : {&wav_, &mp3_, &flac_}) {
      if (!file->empty()) all.push_back(*file);
    }
    return all;
  }
  const std::string& Wav() const { return wav_; }
  const std::string& Mp3() const { return mp3_; }
  const std::string& Flac() const { return flac_; }

 private:
  std::string dir_, wav_, mp3_, flac_;
};

const Songs& TheSongs() {
  static const Songs songs;
  return songs;
}

struct Decoders {
  Decoders() { InitializeDecoders(); }
  ~Decoders() { ReleaseDecoders(); }
};

void Analyse(const std::string& file, benchmark::State& state) {
  const TrackAnalysis analysis = AnalyseFile(file);
  if (!analysis.Failure.empty()) state.SkipWithError(analysis.Failure.c_str());
  benchmark::DoNotOptimize(analysis);
}

// One file of each format in turn on one thread: x_realtime is seconds of music analysed per
// second taken, over the three together.
void BM_AnalyseOneCore(benchmark::State& state) {
  static const Decoders decoders;
  const std::vector<std::string> files = TheSongs().All();
  if (files.size() < 3) return state.SkipWithError("lame and ffmpeg are needed for the files");
  for (auto _ : state) {
    for (const std::string& file : files) Analyse(file, state);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSongSeconds * static_cast<double>(files.size()),
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AnalyseOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each format alone on one thread.
void BM_AnalyseFormat(benchmark::State& state) {
  static const Decoders decoders;
  const std::string* files[] = {&TheSongs().Wav(), &TheSongs().Mp3(), &TheSongs().Flac()};
  const std::string& file = *files[state.range(0)];
  if (file.empty()) return state.SkipWithError("lame and ffmpeg are needed for the files");
  state.SetLabel(std::filesystem::path(file).extension().string());
  for (auto _ : state) Analyse(file, state);
  state.counters["x_realtime"] =
      benchmark::Counter(kSongSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AnalyseFormat)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// `jobs` threads share two files per thread, as `turnova-tool analyze --jobs` does; x_realtime
// over wall time, so it grows with the jobs as far as the cores go.
void BM_AnalyseJobs(benchmark::State& state) {
  static const Decoders decoders;
  const std::vector<std::string> formats = TheSongs().All();
  if (formats.size() < 3) return state.SkipWithError("lame and ffmpeg are needed for the files");
  const auto jobs = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> files;
  for (std::size_t i = 0; i < jobs * 2; ++i) files.push_back(formats[i % formats.size()]);
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> workers;
    for (std::size_t w = 0; w < jobs; ++w) {
      workers.emplace_back([&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
          benchmark::DoNotOptimize(AnalyseFile(files[i]));
        }
      });
    }
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSongSeconds * static_cast<double>(files.size()),
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AnalyseJobs)
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// aubio's tempo tool on the same three files, one after another: x_realtime as above, and
// turnova_vs_aubio is how many times faster the whole analysis here is than aubio's tempo alone.
void BM_AubioTempoPeer(benchmark::State& state) {
  static const Decoders decoders;
  const std::vector<std::string> files = TheSongs().All();
  if (files.size() < 3) return state.SkipWithError("lame and ffmpeg are needed for the files");
  double aubioSeconds = 0;
  double ownSeconds = 0;
  for (auto _ : state) {
    for (const std::string& file : files) {
      try {
        aubioSeconds += TimedRun({"aubio", "tempo", file});
      } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
      }
      const auto start = std::chrono::steady_clock::now();
      Analyse(file, state);
      ownSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  const double music = kSongSeconds * static_cast<double>(files.size() * state.iterations());
  state.counters["aubio_x_realtime"] = music / aubioSeconds;
  state.counters["turnova_x_realtime"] = music / ownSeconds;
  state.counters["turnova_vs_aubio"] = aubioSeconds / ownSeconds;
}
BENCHMARK(BM_AubioTempoPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

}  // namespace turnova::bench
BENCHMARK_MAIN();
