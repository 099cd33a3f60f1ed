// The tempo and beat grid of generated songs by each method measured: the Queen Mary beat
// tracker alone, aubio's tempo tracker, and the analyser (the tracker, then a grid fitted to
// its beats and to the onsets). Each reports, beside its speed (x_real_time: seconds of music
// a second, decoding included), the share of songs whose tempo is within 0.05 BPM
// (bpm_ok_pct), off by an octave or a fifth (octave_pct), and whose beats lie within 15 ms of
// the true ones (phase_ok_pct), with the median and the worst distance of those beats from the
// true ones, signed (phase_median_ms, phase_worst_ms: late above 0). BM_DecodingOnly is the
// decoding's share of those speeds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/beat_grid.h"
#include "analysis/onset_function.h"
#include "analysis/tempo_analyser.h"
#include "tests/support/decoded_file.h"
#include "tests/support/song_corpus.h"
#ifdef TURNOVA_AUBIO_REFERENCE
#include "bench/aubio_tempo_reference.h"
#endif

namespace turnova::bench {

namespace {

constexpr int kSongs = 24;

struct Corpus {
  std::vector<SongDescription> Songs = GeneratedCorpus(kSongs);
  std::vector<std::filesystem::path> Paths = RenderSongs(Songs, SongCorpusFolder());
};

const Corpus& Songs() {
  static const Corpus corpus;
  return corpus;
}

// What a method found: a tempo and one beat of its grid.
struct Estimate {
  double Bpm = 0;
  double BeatSeconds = 0;
};

// One method fed a decoded stream.
struct Method {
  std::function<void(double rate)> Start;
  std::function<void(const float* mono, std::size_t frames)> Feed;
  std::function<Estimate()> Finish;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The beat nearest the middle of a list, and the tempo of the median interval.
Estimate FromBeats(const std::vector<double>& seconds) {
  if (seconds.size() < 2) return {};
  std::vector<double> intervals;
  for (std::size_t i = 1; i < seconds.size(); ++i) intervals.push_back(seconds[i] - seconds[i - 1]);
  return {60 / Median(intervals), seconds[seconds.size() / 2]};
}

void Measure(benchmark::State& state, const std::function<Method()>& make) {
  const Corpus& corpus = Songs();
  double musicSeconds = 0;
  int bpmOk = 0, octaves = 0, phaseOk = 0;
  std::vector<double> phases;
  for (auto _ : state) {
    bpmOk = octaves = phaseOk = 0;
    phases.clear();
    for (std::size_t i = 0; i < corpus.Songs.size(); ++i) {
      Method method = make();
      double rate = 0;
      std::size_t frames = 0;
      DecodeFile(corpus.Paths[i].string(), {[&](double r, int) {
                                              rate = r;
                                              method.Start(r);
                                            },
                                            [&](const float*, const float* mono, std::size_t n) {
                                              method.Feed(mono, n);
                                              frames += n;
                                            }});
      Estimate found = method.Finish();
      musicSeconds += frames / rate;
      const SongDescription& song = corpus.Songs[i];
      double bpm = SongBpm(song), beatMs = 60000 / bpm, ratio = found.Bpm / bpm;
      bpmOk += std::fabs(found.Bpm - bpm) <= 0.05;
      for (double wrong : {2.0, 0.5, 1.5, 2.0 / 3, 3.0, 1.0 / 3})
        octaves += std::fabs(ratio / wrong - 1) < 0.02;
      double offset = found.BeatSeconds * 1000 - SongFirstDownbeatMs(song);
      double phase = offset - std::round(offset / beatMs) * beatMs;
      phaseOk += std::fabs(phase) <= 15;
      phases.push_back(phase);
    }
  }
  const double n = static_cast<double>(corpus.Songs.size());
  state.counters["bpm_ok_pct"] = 100 * bpmOk / n;
  state.counters["octave_pct"] = 100 * octaves / n;
  state.counters["phase_ok_pct"] = 100 * phaseOk / n;
  state.counters["phase_median_ms"] = Median(phases);
  state.counters["phase_worst_ms"] = *std::max_element(
      phases.begin(), phases.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  state.counters["x_real_time"] = benchmark::Counter(musicSeconds, benchmark::Counter::kIsRate);
}

void BM_DecodingOnly(benchmark::State& state) {
  Measure(state, [] {
    return Method{[](double) {}, [](const float*, std::size_t) {}, [] { return Estimate{}; }};
  });
}
BENCHMARK(BM_DecodingOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueenMaryTrackerAlone(benchmark::State& state) {
  Measure(state, [] {
    auto onsets = std::make_shared<std::unique_ptr<OnsetFunction>>();
    return Method{[onsets](double rate) { *onsets = std::make_unique<OnsetFunction>(rate); },
                  [onsets](const float* mono, std::size_t n) { (*onsets)->Feed(mono, n); },
                  [onsets] {
                    std::vector<double> seconds;
                    for (double beat : TrackedBeats((*onsets)->Values(), **onsets))
                      seconds.push_back((*onsets)->StepSeconds(beat));
                    return FromBeats(seconds);
                  }};
  });
}
BENCHMARK(BM_QueenMaryTrackerAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef TURNOVA_AUBIO_REFERENCE
void BM_AubioTempo(benchmark::State& state) {
  Measure(state, [] {
    auto aubio = std::make_shared<std::unique_ptr<AubioTempoReference>>();
    return Method{[aubio](double rate) { *aubio = std::make_unique<AubioTempoReference>(rate); },
                  [aubio](const float* mono, std::size_t n) { (*aubio)->Feed(mono, n); },
                  [aubio] {
                    Estimate found = FromBeats((*aubio)->BeatSeconds());
                    found.Bpm = (*aubio)->Bpm();
                    return found;
                  }};
  });
}
BENCHMARK(BM_AubioTempo)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_TempoAnalyser(benchmark::State& state) {
  Measure(state, [] {
    auto analyser = std::make_shared<TempoAnalyser>();
    return Method{[analyser](double rate) { analyser->Start(rate, 1); },
                  [analyser](const float* mono, std::size_t n) { analyser->Feed(mono, mono, n); },
                  [analyser] {
                    TrackAnalysis result;
                    analyser->Finish(result);
                    return Estimate{result.Bpm, result.FirstBeatMs / 1000};
                  }};
  });
}
BENCHMARK(BM_TempoAnalyser)->Unit(benchmark::kMillisecond)->UseRealTime();

// A two-hour mix (one song looped) through the analyser: what it keeps of the stream
// (kept_mb: the onset function, bands and envelope) and how fast it goes without decoding.
void BM_TwoHourMix(benchmark::State& state) {
  constexpr double kMixSeconds = 2 * 3600;
  std::vector<float> song;
  double rate = 0;
  DecodeFile(Songs().Paths.front().string(), {[&](double r, int) { rate = r; },
                                              [&](const float*, const float* mono, std::size_t n) {
                                                song.insert(song.end(), mono, mono + n);
                                              }});
  double keptBytes = 0;
  for (auto _ : state) {
    OnsetFunction onsets(rate);
    for (double fed = 0; fed < kMixSeconds * rate; fed += static_cast<double>(song.size()))
      onsets.Feed(song.data(), song.size());
    BeatGrid grid = FindBeatGrid(onsets, {});
    benchmark::DoNotOptimize(grid);
    keptBytes = static_cast<double>(onsets.Steps() * sizeof(double) + onsets.Bands().size() +
                                    onsets.Envelope().size());
  }
  state.counters["kept_mb"] = keptBytes / 1e6;
  state.counters["x_real_time"] = benchmark::Counter(
      kMixSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoHourMix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
