// Mixer channel costs that decide how a deck feels: loading a long MP3 and the first fill of
// its 3-second buffer, each against the reader doing the same decoding alone, in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_media.h"
#include "engine/audioio.h"
#include "engine/dsmixer.h"
#include "engine/virtual_sound_backend.h"
#include "platform/virtual_scheduler.h"

namespace turnova::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

struct Mixer {
  VirtualScheduler scheduler;
  VirtualSoundBackend backend{scheduler};
  TDSMixer mixer{scheduler, backend};
};

// Creating (and freeing) a channel on the 5-minute MP3 without a length tag, whose length is
// found by scanning it. channel_vs_reader: the channel's cost over the reader's opening alone.
void BM_ChannelCreateFiveMinuteMp3(benchmark::State& state) {
  const std::string& file = FiveMinuteMp3WithoutTag();
  if (file.empty()) return state.SkipWithError("lame is needed to make the test file");
  Mixer mixer;
  double channelSeconds = 0;
  double readerSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    TDSMixerChannel* channel = new TDSMixerChannel(mixer.mixer, file);
    const Clock::time_point created = Clock::now();
    channel->Destroy();
    state.PauseTiming();
    const Clock::time_point readerStart = Clock::now();
    { TAudioFileReader reader(file); }
    readerSeconds += Seconds(Clock::now() - readerStart);
    state.ResumeTiming();
    channelSeconds += Seconds(created - start);
  }
  state.counters["channel_vs_reader"] = channelSeconds / readerSeconds;
  state.counters["create_x_realtime"] =
      kFiveMinutesSeconds * static_cast<double>(state.iterations()) / channelSeconds;
}
BENCHMARK(BM_ChannelCreateFiveMinuteMp3)->Unit(benchmark::kMillisecond)->Iterations(10);

// The prefill of the channel's 3-second buffer, run by Play after a Stop (the device and the
// buffer exist by then). prefill_vs_reader: against the reader decoding the same 3 s in the
// same 250 ms segments; prefill_x_realtime: seconds of sound prepared per second spent.
void BM_ChannelPrefillThreeSeconds(benchmark::State& state) {
  const std::string& file = FiveMinuteMp3WithoutTag();
  if (file.empty()) return state.SkipWithError("lame is needed to make the test file");
  Mixer mixer;
  TDSMixerChannel* channel = new TDSMixerChannel(mixer.mixer, file);
  channel->Play();
  TAudioFileReader reader(file);
  std::vector<unsigned char> segment(channel->SegmentSize());
  const std::uint32_t segments = mixer.mixer.SegmentCount();
  double prefillSeconds = 0;
  double readerSeconds = 0;
  for (auto _ : state) {
    channel->Stop();
    const Clock::time_point start = Clock::now();
    channel->Play();
    const Clock::time_point played = Clock::now();
    state.PauseTiming();
    reader.Seek(0);
    const Clock::time_point readerStart = Clock::now();
    for (std::uint32_t i = 0; i < segments; ++i) {
      reader.Read(segment.data(), static_cast<std::uint32_t>(segment.size()));
    }
    readerSeconds += Seconds(Clock::now() - readerStart);
    state.ResumeTiming();
    prefillSeconds += Seconds(played - start);
  }
  const double bufferSeconds = mixer.mixer.BufferLength() / 1000.0;
  state.counters["prefill_vs_reader"] = prefillSeconds / readerSeconds;
  state.counters["prefill_x_realtime"] =
      bufferSeconds * static_cast<double>(state.iterations()) / prefillSeconds;
  channel->Destroy();
}
BENCHMARK(BM_ChannelPrefillThreeSeconds)->Unit(benchmark::kMillisecond)->Iterations(50);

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
