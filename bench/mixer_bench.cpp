// The software mixer's cost as a multiple of real time, and the resampler's accuracy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "engine/dsound.h"
#include "engine/secondary_buffer.h"
#include "engine/software_mixer.h"
#include "engine/wave_file.h"

namespace turnova::bench {

namespace {

constexpr std::uint32_t kRate = 44100;

// A looping, playing stereo buffer of one second of 16-bit noise at `frequency`.
std::unique_ptr<SecondaryBuffer> NoiseBuffer(SoftwareMixer& mixer, std::uint32_t frequency) {
  const WAVEFORMATEX format = PcmFormat(kRate, 2, 16);
  auto buffer = std::make_unique<SecondaryBuffer>(mixer, format, kRate * 4,
                                                  DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY);
  void* first = nullptr;
  std::uint32_t length = 0;
  buffer->Lock(0, kRate * 4, &first, &length, nullptr, nullptr, 0);
  std::mt19937 random(1);
  auto* bytes = static_cast<std::uint8_t*>(first);
  for (std::uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(random());
  buffer->Unlock(first, length, nullptr, 0);
  buffer->SetVolume(-600);
  buffer->SetFrequency(frequency);
  buffer->Play(0, 0, DSBPLAY_LOOPING);
  mixer.Add(buffer.get());
  return buffer;
}

// Mixing `channels` playing buffers into 44100 Hz 16-bit stereo, 512 frames per call.
// realtime is seconds of sound mixed per second of CPU time.
void Mix(benchmark::State& state, std::uint32_t frequency) {
  SoftwareMixer mixer(PcmFormat(kRate, 2, 16));
  std::vector<std::unique_ptr<SecondaryBuffer>> buffers;
  for (int i = 0; i < state.range(0); ++i) buffers.push_back(NoiseBuffer(mixer, frequency));
  std::vector<std::uint8_t> out(SoftwareMixer::kBlockFrames * 4);
  for (auto _ : state) {
    mixer.Render(out.data(), SoftwareMixer::kBlockFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * SoftwareMixer::kBlockFrames / kRate,
      benchmark::Counter::kIsRate);
}

void BM_MixAtDeviceRate(benchmark::State& state) { Mix(state, kRate); }
// Slowed down by 2.5%: the usual pitch move of a deck, and the widest case at full bandwidth.
void BM_MixResampledSlower(benchmark::State& state) { Mix(state, 43000); }
// Sped up by 8%: the kernel widens to keep the band below the output's Nyquist frequency.
void BM_MixResampledFaster(benchmark::State& state) { Mix(state, 47628); }

BENCHMARK(BM_MixAtDeviceRate)->Arg(1)->Arg(3)->Arg(8);
BENCHMARK(BM_MixResampledSlower)->Arg(1)->Arg(3)->Arg(8);
BENCHMARK(BM_MixResampledFaster)->Arg(1)->Arg(3)->Arg(8);

// Signal to error of a resampled 1 kHz sine against the exact sine at the played position, in
// dB, from a 32-bit source mixed in float (no output rounding).
double SineSnr(std::uint32_t frequency) {
  const WAVEFORMATEX format = PcmFormat(kRate, 1, 32);
  SoftwareMixer mixer(PcmFormat(kRate, 2, 32));
  SecondaryBuffer buffer(mixer, format, kRate * 4, DSBCAPS_CTRLFREQUENCY);
  void* first = nullptr;
  std::uint32_t length = 0;
  buffer.Lock(0, kRate * 4, &first, &length, nullptr, nullptr, 0);
  auto* samples = static_cast<std::int32_t*>(first);
  const double amplitude = 0.5;
  const auto sine = [&](double frame) {
    return amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * frame / kRate);
  };
  for (std::uint32_t i = 0; i < kRate; ++i) {
    samples[i] = static_cast<std::int32_t>(std::lrint(sine(i) * 2147483647.0));
  }
  buffer.Unlock(first, length, nullptr, 0);
  buffer.SetFrequency(frequency);
  buffer.Play(0, 0, DSBPLAY_LOOPING);
  const std::uint32_t frames = 8192;
  std::vector<float> mix(2 * frames, 0.0f);
  buffer.MixInto(mix.data(), frames, kRate);
  const double step = static_cast<double>(frequency) / kRate;
  double signal = 0;
  double error = 0;
  // Past the first kernel width, where the history before the start is silence.
  for (std::uint32_t i = 200; i < frames; ++i) {
    const double expected = sine(i * step);
    signal += expected * expected;
    error += (mix[2 * i] - expected) * (mix[2 * i] - expected);
  }
  return 10.0 * std::log10(signal / error);
}

void BM_ResamplerSnr(benchmark::State& state) {
  double snr = 0;
  for (auto _ : state) snr = SineSnr(static_cast<std::uint32_t>(state.range(0)));
  state.counters["snr_db"] = snr;
}

BENCHMARK(BM_ResamplerSnr)->Arg(22050)->Arg(43000)->Arg(47628)->Arg(88200)->Iterations(1);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
