// What key lock costs and how true its pitch is: one key-locked deck through each of Rubber
// Band's engines at 0.8, 1.0 and 1.25 times the file's rate, as a share of one core.
//
// LiveDeck plays a deck the way the console does, in real time: the mixer's refill timer writes
// one 250 ms segment at a time, and between ticks the thread sleeps, so caches and the
// processor's clock are what they are on a live deck. The same deck with its ticks run back to
// back does the same work on the same track without the pauses: set against the paced figure,
// it tells what the deck does from how fast the processor does it after each pause.
// KeyLockedDeck reads a generated tone's shifted stream straight through, as an offline render
// does, and measures its pitch. FrequencyMove is what one step of the frequency slider costs a
// playing locked deck.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "bench/bench_media.h"
#include "engine/audio_decoder.h"
#include "engine/audioio.h"
#include "engine/dsmixer.h"
#include "engine/key_lock.h"
#include "engine/virtual_sound_backend.h"
#include "platform/virtual_scheduler.h"

namespace turnova::bench {

namespace {

constexpr std::uint32_t kRate = 44100;

// The processor time this thread has used.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The engine of a benchmark's second argument: 0 for none (key lock off), 2 for R2, 3 for R3.
std::optional<KeyLockEngine> EngineOf(std::int64_t argument) {
  if (argument == 0) return std::nullopt;
  return argument == 3 ? KeyLockEngine::kFiner : KeyLockEngine::kFaster;
}

// How long each live deck plays, and how often its mixer's refill timer runs.
constexpr std::uint64_t kLiveMs = 8000;
constexpr std::uint64_t kRefillMs = 250;

// range(0): the speed in percent; range(1): the engine (see EngineOf); range(2): 1 when the
// thread sleeps between ticks as a live deck's does, 0 when the ticks run back to back. Reports
// the deck's share of one core while it plays (`core_pct`): the refills of its channel, key
// lock included, and the mixing of its sound, which the virtual device does on the same thread.
void LiveDeck(benchmark::State& state) {
  const std::string& file = ThreeMinuteMp3();
  if (file.empty()) return state.SkipWithError("lame is needed to make the test file");
  const std::optional<KeyLockEngine> engine = EngineOf(state.range(1));
  VirtualScheduler scheduler;
  VirtualSoundBackend backend(scheduler);
  TDSMixer mixer(scheduler, backend);
  TDSMixerChannel* channel = new TDSMixerChannel(mixer, file);
  if (engine) {
    channel->SetKeyLockEngine(*engine);
    channel->SetKeyLock(true);
  }
  channel->Play();
  channel->SetFrequency(static_cast<std::uint32_t>(kRate * state.range(0) / 100));
  // Past the prefill and the rewrite after the frequency, which a live deck does once.
  scheduler.advance(1000);
  const bool paced = state.range(2) != 0;
  double busy = 0;
  for (auto _ : state) {
    const double before = ThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t played = 0; played < kLiveMs; played += kRefillMs) {
      scheduler.advance(kRefillMs);
      if (paced) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(played + kRefillMs));
      }
    }
    busy += ThreadSeconds() - before;
  }
  state.counters["core_pct"] =
      100 * busy / (static_cast<double>(state.iterations()) * kLiveMs / 1000.0);
  channel->Destroy();
}
// Paced at the speeds a DJ mostly plays: the ends of a ±16% tempo range, and a little beyond
// them. Back to back also up the frequency slider's range, to 2.25 times a 44.1 kHz file's rate
// (the slider ends at 99999 Hz), where the stretcher has the most of the file to read each
// second.
void LiveDeckSpeeds(benchmark::internal::Benchmark* bench) {
  for (const std::int64_t engine : {0, 2, 3}) {
    for (const std::int64_t speed : {80, 84, 100, 116, 125}) bench->Args({speed, engine, 1});
    for (const std::int64_t speed : {80, 100, 125, 150, 200, 225}) bench->Args({speed, engine, 0});
  }
}
BENCHMARK(LiveDeck)
    ->Apply(LiveDeckSpeeds)
    ->ArgNames({"speed_pct", "engine", "paced"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
constexpr double kToneHz = 440.0;
constexpr std::uint32_t kSeconds = 20;
constexpr std::uint32_t kBlockFrames = 11025;  // one refill segment of 250 ms

// range(0): the engine, 2 or 3; range(1): slider moves per refill period (1 for a single step,
// 25 for a drag at 100 moves a second). The processor time of the main thread per move
// (`ms_per_move`) and as a share of the time the drag lasts (`main_thread_pct`), refills
// included: the buffer ahead of the cursor is written again at the new speed, at once for a
// single step and once per refill while the slider is dragged.
void FrequencyMove(benchmark::State& state) {
  const std::string& file = ThreeMinuteMp3();
  if (file.empty()) return state.SkipWithError("lame is needed to make the test file");
  VirtualScheduler scheduler;
  VirtualSoundBackend backend(scheduler);
  TDSMixer mixer(scheduler, backend);
  TDSMixerChannel* channel = new TDSMixerChannel(mixer, file);
  channel->SetKeyLockEngine(*EngineOf(state.range(0)));
  channel->SetKeyLock(true);
  channel->Play();
  scheduler.advance(1000);
  const auto moves = static_cast<int>(state.range(1));
  double busy = 0;
  std::uint32_t frequency = kRate;
  for (auto _ : state) {
    const double before = ThreadSeconds();
    for (int move = 0; move < moves; ++move) {
      // One step of the slider, alternately up and down.
      frequency = frequency == kRate ? kRate + 441 : kRate;
      channel->SetFrequency(frequency);
    }
    scheduler.advance(kRefillMs);
    busy += ThreadSeconds() - before;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["ms_per_move"] = 1000 * busy / (iterations * moves);
  state.counters["main_thread_pct"] = 100 * busy / (iterations * kRefillMs / 1000.0);
  channel->Destroy();
}
BENCHMARK(FrequencyMove)
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({2, 25})
    ->Args({3, 25})
    ->ArgNames({"engine", "moves"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A 440 Hz tone of 20 s as 16-bit stereo, made on the fly.
class ToneSource final : public AudioDecoder {
 public:
  ToneSource() {
    SetFormat(kRate, 2, 16);
    frames_ = std::int64_t{kRate} * kSeconds;
  }
  std::uint32_t Read(void* buffer, std::uint32_t frames) override {
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(frames, frames_ - next_));
    auto* out = static_cast<std::int16_t*>(buffer);
    for (std::uint32_t i = 0; i < n; ++i, ++next_) {
      const auto value = static_cast<std::int16_t>(
          std::lrint(16384 * std::sin(2 * std::numbers::pi * kToneHz * next_ / kRate)));
      out[2 * i] = value;
      out[2 * i + 1] = value;
    }
    return n;
  }
  void Seek(std::int64_t frame) override { next_ = frame; }

 private:
  std::int64_t next_ = 0;
};

// The tone's frequency in the left channel from its rising zero crossings, interpolated
// between samples.
double MeasuredHz(const std::vector<std::int16_t>& left) {
  double first = -1;
  double last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < left.size(); ++i) {
    if (left[i - 1] < 0 && left[i] >= 0) {
      const double at =
          static_cast<double>(i - 1) + static_cast<double>(-left[i - 1]) / (left[i] - left[i - 1]);
      if (crossings == 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings < 2 ? 0.0 : (crossings - 1) * kRate / (last - first);
}

// range(0): the speed in percent; range(1): the engine, 2 or 3. Reports the share of one core
// the shifted stream takes per second heard when read straight through (`core_pct`) and the
// pitch error heard once the device plays the shifted tone at that speed (`cents`).
void KeyLockedDeck(benchmark::State& state) {
  const double speed = static_cast<double>(state.range(0)) / 100;
  const KeyLockEngine engine = *EngineOf(state.range(1));
  std::vector<std::int16_t> block(std::size_t{kBlockFrames} * 2);
  std::vector<std::int16_t> left;
  double seconds = 0;
  double busy = 0;
  for (auto _ : state) {
    const double before = ThreadSeconds();
    ToneSource tone;
    KeyLockDecoder keyLock(tone, 0, speed, engine);
    left.clear();
    for (std::uint32_t got = 0; (got = keyLock.Read(block.data(), kBlockFrames)) > 0;) {
      for (std::uint32_t i = 0; i < got; ++i) left.push_back(block[2 * i]);
    }
    busy += ThreadSeconds() - before;
    seconds += kSeconds / speed;
  }
  state.counters["core_pct"] = 100 * busy / seconds;
  // Past the first second, where the stretcher settles.
  const std::vector<std::int16_t> steady(left.begin() + kRate, left.end() - kRate);
  const double heardHz = MeasuredHz(steady) * speed;
  state.counters["cents"] = 1200 * std::log2(heardHz / kToneHz);
}
BENCHMARK(KeyLockedDeck)
    ->ArgsProduct({{80, 100, 125}, {2, 3}})
    ->ArgNames({"speed_pct", "engine"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

}  // namespace turnova::bench

int main(int argc, char** argv) {
  turnova::InitializeDecoders();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  turnova::ReleaseDecoders();
  return 0;
}
