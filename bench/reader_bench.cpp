// The audio file reader against libmpg123 used directly, measured side by side in one run.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_media.h"
#include "engine/audioio.h"

namespace turnova::bench {

namespace {

using Clock = std::chrono::steady_clock;

// One 250 ms segment of 44100 Hz 16-bit stereo, the block a mixer channel reads.
constexpr std::size_t kBlockBytes = 44100;

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Mpg123 = std::unique_ptr<mpg123_handle, HandleDeleter>;

Mpg123 OpenRaw(const std::string& file) {
  Mpg123 handle(mpg123_new(nullptr, nullptr));
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_open(handle.get(), file.c_str());
  return handle;
}

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// Decoding the whole file in segment-sized blocks, through the reader and through libmpg123
// alone. reader_vs_raw is the reader's speed as a fraction of libmpg123's (1.0: no overhead).
void BM_Mp3DecodeReaderVsRaw(benchmark::State& state) {
  const std::string& file = FiveMinuteMp3WithoutTag();
  if (file.empty()) return state.SkipWithError("lame is needed to make the test file");
  std::vector<unsigned char> block(kBlockBytes);
  double rawSeconds = 0;
  double readerSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Mpg123 raw = OpenRaw(file);
    TAudioFileReader reader(file);
    state.ResumeTiming();

    // Alternate which goes first, so neither always finds the caches warmed by the other.
    const bool rawFirst = state.iterations() % 2 == 0;
    for (int pass = 0; pass < 2; ++pass) {
      const Clock::time_point start = Clock::now();
      if ((pass == 0) == rawFirst) {
        std::size_t done = 0;
        int result = MPG123_OK;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
          result = mpg123_read(raw.get(), block.data(), block.size(), &done);
          benchmark::DoNotOptimize(block.data());
        }
        rawSeconds += Seconds(Clock::now() - start);
      } else {
        while (reader.Read(block.data(), kBlockBytes) != 0) benchmark::DoNotOptimize(block.data());
        readerSeconds += Seconds(Clock::now() - start);
      }
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["reader_vs_raw"] = rawSeconds / readerSeconds;
  state.counters["reader_x_realtime"] = kFiveMinutesSeconds * iterations / readerSeconds;
  state.counters["raw_x_realtime"] = kFiveMinutesSeconds * iterations / rawSeconds;
}
BENCHMARK(BM_Mp3DecodeReaderVsRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the 5-minute MP3 without a length tag: the reader counts every frame to know the
// exact length. open_share_of_decode is the opening's cost as a fraction of decoding the file;
// open_vs_raw_scan compares it with libmpg123 alone opening the file and scanning it.
void BM_Mp3OpenWithoutLengthTag(benchmark::State& state) {
  const std::string& file = FiveMinuteMp3WithoutTag();
  if (file.empty()) return state.SkipWithError("lame is needed to make the test file");
  std::vector<unsigned char> block(kBlockBytes);
  double openSeconds = 0;
  double rawOpenSeconds = 0;
  double decodeSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    TAudioFileReader reader(file);
    const Clock::time_point opened = Clock::now();
    {
      Mpg123 raw = OpenRaw(file);
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(raw.get(), &rate, &channels, &encoding);
      mpg123_scan(raw.get());
    }
    const Clock::time_point rawOpened = Clock::now();
    state.PauseTiming();
    while (reader.Read(block.data(), kBlockBytes) != 0) benchmark::DoNotOptimize(block.data());
    const Clock::time_point decoded = Clock::now();
    state.ResumeTiming();

    openSeconds += Seconds(opened - start);
    rawOpenSeconds += Seconds(rawOpened - opened);
    decodeSeconds += Seconds(decoded - rawOpened);
  }
  state.counters["open_share_of_decode"] = openSeconds / decodeSeconds;
  state.counters["open_vs_raw_scan"] = openSeconds / rawOpenSeconds;
  state.counters["open_x_realtime"] =
      kFiveMinutesSeconds * static_cast<double>(state.iterations()) / openSeconds;
}
BENCHMARK(BM_Mp3OpenWithoutLengthTag)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
