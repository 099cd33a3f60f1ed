// What key lock costs and how true its pitch is: one key-locked deck's stream through each of
// Rubber Band's engines at 0.8, 1.0 and 1.25 times the file's rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio_decoder.h"
#include "engine/key_lock.h"

namespace turnova::bench {

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kToneHz = 440.0;
constexpr std::uint32_t kSeconds = 20;
constexpr std::uint32_t kBlockFrames = 11025;  // one refill segment of 250 ms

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

// range(0): the speed in percent; range(1): 0 for R3 (finer), 1 for R2 (faster). Reports the
// deck's real time per second of work on one core (`x_realtime`) and the pitch error heard
// once the device plays the shifted tone at that speed (`cents`).
void KeyLockedDeck(benchmark::State& state) {
  const double speed = static_cast<double>(state.range(0)) / 100;
  const KeyLockEngine engine = state.range(1) == 0 ? KeyLockEngine::kFiner : KeyLockEngine::kFaster;
  std::vector<std::int16_t> block(std::size_t{kBlockFrames} * 2);
  std::vector<std::int16_t> left;
  double seconds = 0;
  for (auto _ : state) {
    ToneSource tone;
    KeyLockDecoder keyLock(tone, 0, speed, engine);
    left.clear();
    for (std::uint32_t got = 0; (got = keyLock.Read(block.data(), kBlockFrames)) > 0;) {
      for (std::uint32_t i = 0; i < got; ++i) left.push_back(block[2 * i]);
    }
    seconds += kSeconds / speed;
  }
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  // Past the first second, where the stretcher settles.
  const std::vector<std::int16_t> steady(left.begin() + kRate, left.end() - kRate);
  const double heardHz = MeasuredHz(steady) * speed;
  state.counters["cents"] = 1200 * std::log2(heardHz / kToneHz);
}
BENCHMARK(KeyLockedDeck)
    ->ArgsProduct({{80, 100, 125}, {0, 1}})
    ->ArgNames({"speed_pct", "r2"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
