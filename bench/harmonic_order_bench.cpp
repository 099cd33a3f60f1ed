// The harmonic order of a deck list against the greedy order it starts from, side by side: how
// long each takes and how much cheaper the order is (cost_vs_greedy), for lists from the largest
// ordered exactly to a full deck list.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "analysis/harmonic_order.h"

namespace turnova {
namespace {

std::vector<HarmonicTrack> RandomTracks(std::size_t count) {
  std::mt19937 random(static_cast<unsigned>(count));
  std::uniform_int_distribution<int> tonic(0, 11), mode(0, 1);
  std::uniform_real_distribution<double> bpm(70, 180);
  std::vector<HarmonicTrack> tracks(count);
  for (HarmonicTrack& track : tracks)
    track = {MusicalKey{tonic(random), mode(random) == 1}, bpm(random)};
  return tracks;
}

const HarmonicTrack kFollowed{MusicalKey{9, true}, 124};

// The lists both orders are measured on: the longest one ordered exactly, then up to a full
// deck list.
void ListLengths(benchmark::internal::Benchmark* bench) {
  for (const std::int64_t length : {std::int64_t{kExactOrderLimit}, std::int64_t{100},
                                    std::int64_t{1000}, std::int64_t{10000}, std::int64_t{100000}})
    bench->Arg(length);
}

void BM_HarmonicOrder(benchmark::State& state) {
  const std::vector<HarmonicTrack> tracks = RandomTracks(static_cast<std::size_t>(state.range(0)));
  std::vector<std::size_t> order;
  for (auto _ : state) {
    order = HarmonicOrder(kFollowed, tracks);
    benchmark::DoNotOptimize(order.data());
  }
  state.counters["cost_vs_greedy"] =
      HarmonicOrderCost(kFollowed, tracks, order) /
      HarmonicOrderCost(kFollowed, tracks, GreedyHarmonicOrder(kFollowed, tracks));
}
BENCHMARK(BM_HarmonicOrder)->Apply(ListLengths)->Unit(benchmark::kMillisecond);

void BM_GreedyHarmonicOrder(benchmark::State& state) {
  const std::vector<HarmonicTrack> tracks = RandomTracks(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(GreedyHarmonicOrder(kFollowed, tracks).data());
}
BENCHMARK(BM_GreedyHarmonicOrder)->Apply(ListLengths)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace turnova

BENCHMARK_MAIN();
