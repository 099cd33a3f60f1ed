// The software mixer's cost as a multiple of real time, and the resampler's accuracy; each beside
// libsamplerate's where the bench was built with it. The decks' EQ and filter's cost beside the
// mix without them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "engine/deck_eq.h"
#include "engine/dsound.h"
#include "engine/secondary_buffer.h"
#include "engine/software_mixer.h"
#include "engine/wave_file.h"
#include "tests/engine/resampled_tone.h"

#ifdef TURNOVA_REFERENCE_RESAMPLER
#include "bench/reference_resampler.h"
#endif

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
// Slowed down by 2.5%: the usual pitch move of a deck.
void BM_MixResampledSlower(benchmark::State& state) { Mix(state, 43000); }
// Sped up by 8%: the kernel widens to keep the band below the output's Nyquist frequency.
void BM_MixResampledFaster(benchmark::State& state) { Mix(state, 47628); }

BENCHMARK(BM_MixAtDeviceRate)->Arg(1)->Arg(3)->Arg(8);
BENCHMARK(BM_MixResampledSlower)->Arg(1)->Arg(3)->Arg(8);
BENCHMARK(BM_MixResampledFaster)->Arg(1)->Arg(3)->Arg(8);

// Both decks' EQ and filter on against off, side by side: two decks at a deck's usual pitch
// mixed one callback at a time, each callback once with the decks flat and once with every band
// and the filter turned. on_off_ratio is the mix callback's time with them on over its time
// with them off; eq_share_of_period the time they add as a share of the callback's own period
// (the sound it mixes).
void BM_DeckEqCost(benchmark::State& state) {
  SoftwareMixer flatMixer(PcmFormat(kRate, 2, 16));
  SoftwareMixer eqMixer(PcmFormat(kRate, 2, 16));
  std::vector<std::unique_ptr<SecondaryBuffer>> buffers;
  DeckEqSettings turned;
  turned.gainDb = {-12, 3, 6};
  turned.Kill(EqBand::Mid) = true;
  turned.filter = -0.4;
  for (int deck = 0; deck < 2; ++deck) {
    buffers.push_back(NoiseBuffer(flatMixer, 43000));
    buffers.push_back(NoiseBuffer(eqMixer, 43000));
    buffers.back()->SetEq(turned);
  }
  std::vector<std::uint8_t> out(SoftwareMixer::kBlockFrames * 4);
  using Clock = std::chrono::steady_clock;
  Clock::duration off{}, on{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    flatMixer.Render(out.data(), SoftwareMixer::kBlockFrames);
    benchmark::DoNotOptimize(out.data());
    const Clock::time_point between = Clock::now();
    eqMixer.Render(out.data(), SoftwareMixer::kBlockFrames);
    benchmark::DoNotOptimize(out.data());
    off += between - start;
    on += Clock::now() - between;
  }
  const double offSeconds = std::chrono::duration<double>(off).count();
  const double onSeconds = std::chrono::duration<double>(on).count();
  const double mixedSeconds =
      static_cast<double>(state.iterations()) * SoftwareMixer::kBlockFrames / kRate;
  state.counters["on_off_ratio"] = offSeconds > 0 ? onSeconds / offSeconds : 0;
  state.counters["eq_share_of_period"] = (onSeconds - offSeconds) / mixedSeconds;
}

BENCHMARK(BM_DeckEqCost);

#ifdef TURNOVA_REFERENCE_RESAMPLER
// The same mixes through libsamplerate's best sinc converter, from the same noise as floats.
void ReferenceMix(benchmark::State& state, std::uint32_t frequency) {
  std::vector<float> loop(std::size_t{kRate} * 2);
  std::mt19937 random(1);
  for (float& sample : loop) {
    const auto low = static_cast<std::uint8_t>(random());
    const auto high = static_cast<std::uint8_t>(random());
    sample = static_cast<std::int16_t>(low | high << 8) / 32768.0f;
  }
  std::vector<std::unique_ptr<ReferenceStream>> streams;
  for (int i = 0; i < state.range(0); ++i) {
    streams.push_back(
        std::make_unique<ReferenceStream>(loop, static_cast<double>(frequency) / kRate));
  }
  std::vector<float> mix(2 * SoftwareMixer::kBlockFrames);
  for (auto _ : state) {
    std::fill(mix.begin(), mix.end(), 0.0f);
    for (auto& stream : streams) stream->MixInto(mix.data(), SoftwareMixer::kBlockFrames);
    benchmark::DoNotOptimize(mix.data());
  }
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * SoftwareMixer::kBlockFrames / kRate,
      benchmark::Counter::kIsRate);
}

void BM_ReferenceResampledSlower(benchmark::State& state) { ReferenceMix(state, 43000); }
void BM_ReferenceResampledFaster(benchmark::State& state) { ReferenceMix(state, 47628); }

BENCHMARK(BM_ReferenceResampledSlower)->Arg(1)->Arg(8);
BENCHMARK(BM_ReferenceResampledFaster)->Arg(1)->Arg(8);
#endif

// Signal to error in dB of a 1 kHz tone near full scale played at the frequency given, through
// the whole mixer in float, against the exact tone at the positions played. Beside it, where the
// bench has it, the same for libsamplerate's best sinc converter on the same tone, and by how
// much the mixer leads it.
void BM_ResamplerSnr(benchmark::State& state) {
  const ResampledTone tone(1000, static_cast<std::uint32_t>(state.range(0)));
  double snr = 0;
  for (auto _ : state) snr = tone.SnrDb(tone.Mixed());
  state.counters["snr_db"] = snr;
#ifdef TURNOVA_REFERENCE_RESAMPLER
  const std::uint32_t frames = tone.Skip() + tone.Count();
  std::vector<float> input(static_cast<std::size_t>(frames * tone.Step()) + 8192);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(tone.At(i));
  const std::vector<double> reference = ReferenceResampled(input, tone.Step(), frames);
  if (reference.empty()) {
    state.SetLabel("libsamplerate refuses this ratio");
    return;
  }
  const double referenceSnr = tone.SnrDb(reference);
  state.counters["reference_snr_db"] = referenceSnr;
  state.counters["lead_db"] = snr - referenceSnr;
#endif
}

// The ends of the frequency range for a 44.1 kHz file, half and double speed, three quarters and
// one and a half, a deck's usual pitch moves and a 48 kHz file.
BENCHMARK(BM_ResamplerSnr)
    ->Arg(100)
    ->Arg(22050)
    ->Arg(33075)
    ->Arg(42998)
    ->Arg(43000)
    ->Arg(44100)
    ->Arg(47628)
    ->Arg(48000)
    ->Arg(66150)
    ->Arg(88200)
    ->Arg(200000)
    ->Iterations(1);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
