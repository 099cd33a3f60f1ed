// What recording costs: the master tap inside the audio callback, against the mix it copies,
// each file format's writer per second of sound, and a broadcast's encoders in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "engine/dsound.h"
#include "engine/master_tap.h"
#include "engine/secondary_buffer.h"
#include "engine/software_mixer.h"
#include "engine/wave_file.h"
#include "recording/sound_file.h"
#include "recording/stream_encoder.h"

namespace turnova::bench {

namespace {

constexpr std::uint32_t kRate = 44100;

// Two playing decks' worth of buffers, as the callback of one device mixes them.
struct Mix {
  Mix() {
    const WAVEFORMATEX format = PcmFormat(kRate, 2, 16);
    std::mt19937 random(1);
    for (int i = 0; i < 2; ++i) {
      auto buffer = std::make_unique<SecondaryBuffer>(mixer, format, kRate * 4, DSBCAPS_CTRLVOLUME);
      void* first = nullptr;
      std::uint32_t length = 0;
      buffer->Lock(0, kRate * 4, &first, &length, nullptr, nullptr, 0);
      auto* bytes = static_cast<std::uint8_t*>(first);
      for (std::uint32_t b = 0; b < length; ++b) bytes[b] = static_cast<std::uint8_t>(random());
      buffer->Unlock(first, length, nullptr, 0);
      buffer->Play(0, 0, DSBPLAY_LOOPING);
      mixer.Add(buffer.get());
      buffers.push_back(std::move(buffer));
    }
  }
  SoftwareMixer mixer{PcmFormat(kRate, 2, 16)};
  std::vector<std::unique_ptr<SecondaryBuffer>> buffers;
};

// One callback of 512 frames, without the tap (0) or with it (1). The reader empties the ring
// outside the timed part, as the writer thread would, every 256 callbacks (the ring holds more).
void Callback(benchmark::State& state) {
  Mix mix;
  MasterTap tap([] { return std::uint32_t{0}; });
  std::shared_ptr<TapSource> source;
  if (state.range(0) == 1) {
    source = tap.Open(mix.mixer.Format());
    mix.mixer.SetTap(source.get());
    tap.Listen(MasterTap::kRecorder, true);
  }
  std::vector<std::uint8_t> out(SoftwareMixer::kBlockFrames * 4);
  TapRing::Block block;
  std::uint64_t callbacks = 0;
  for (auto _ : state) {
    mix.mixer.Render(out.data(), SoftwareMixer::kBlockFrames);
    benchmark::DoNotOptimize(out.data());
    if (source != nullptr && ++callbacks % 256 == 0) {
      state.PauseTiming();
      while (source->Ring(MasterTap::kRecorder).Pop(block)) {
      }
      state.ResumeTiming();
    }
  }
  if (source != nullptr) state.counters["dropped"] = static_cast<double>(tap.DroppedBlocks());
}
BENCHMARK(Callback)->ArgName("tap")->Arg(0)->Arg(1);

// One second of music-like sound: two tones and some noise.
std::vector<std::int16_t> MusicSecond() {
  std::vector<std::int16_t> second(kRate * 2);
  std::mt19937 random(2);
  std::normal_distribution<double> noise(0, 800);
  for (std::uint32_t i = 0; i < kRate; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double value = 6000 * std::sin(2 * M_PI * 220 * t) + 4000 * std::sin(2 * M_PI * 1250 * t);
    second[2 * i] = static_cast<std::int16_t>(value + noise(random));
    second[2 * i + 1] = static_cast<std::int16_t>(value * 0.8 + noise(random));
  }
  return second;
}

// Writing music-like sound to each format; realtime is seconds of sound written per second of
// CPU time.
void Write(benchmark::State& state, const char* extension) {
  const std::vector<std::int16_t> second = MusicSecond();
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string("turnova-bench") + extension))
          .string();
  std::string error;
  auto file = CreateSoundFile(path, kRate, error);
  if (file == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) file->Write(second.data(), kRate);
  file->Close();
  std::filesystem::remove(path);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(Write, wav, ".wav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, flac, ".flac")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, ogg_q6, ".ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, mp3_192k, ".mp3")->Unit(benchmark::kMillisecond);

// Encoding a broadcast's stream in memory, as its writer thread does, at the default qualities,
// a tenth of a second at a time; realtime as above.
void Stream(benchmark::State& state, const char* extension) {
  const std::vector<std::int16_t> second = MusicSecond();
  const int format = SndfileFormatFor(extension);
  std::string error;
  auto encoder = StreamEncoder::Create(format, kRate, DefaultEncodingQuality(format), error);
  if (encoder == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::uint8_t> bytes;
  std::size_t sent = 0;
  for (auto _ : state) {
    for (std::uint32_t tenth = 0; tenth < 10; ++tenth) {
      encoder->Encode(second.data() + tenth * kRate / 10 * 2, kRate / 10, bytes);
      sent += bytes.size();
    }
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["kbit/s"] =
      static_cast<double>(sent) * 8 / 1000 /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK_CAPTURE(Stream, ogg_q6, ".ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stream, mp3_192k, ".mp3")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
