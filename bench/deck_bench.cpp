// The deck monitor's cost against the time it has: one 50 ms tick of a deck playing a noisy
// 44100 Hz stereo track (the scan of its graph columns and its labels, without painting), and
// the paint of one graph box, each as a share of the tick's period.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/audioio.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "platform/qt_platform_services.h"
#include "platform/virtual_scheduler.h"
#include "soundcard/virtual_sound_card.h"
#include "ui/UMIXER.h"
#include "ui/media_control.h"

namespace turnova::bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickSeconds = 0.050;

// The console with deck A playing 20 s of noise, a second into it.
struct PlayingDeck {
  PlayingDeck() {
    std::vector<std::int16_t> noise(44100 * 20 * 2);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    for (auto& value : noise) value = static_cast<std::int16_t>(sample(random));
    WriteWaveFile(path, PcmFormat(44100, 2, 16), noise.data(), noise.size() * 2);
    form = new Tform_mixer(ConsoleServices{scheduler, platform, sound, card, clips});
    form->ListBox1->Add(QStringLiteral("noise.wav"));
    form->ListBox3->AddPath(path);
    form->ListBox1Click(form);
    form->BitBtn2Click(form);
    scheduler.advance(1000);
  }
  ~PlayingDeck() {
    delete form;
    std::filesystem::remove(path);
  }

  std::string path = std::filesystem::temp_directory_path() / "turnova-deck-bench.wav";
  VirtualScheduler scheduler;
  VirtualSoundBackend sound{scheduler};
  VirtualSoundCard card;
  QtPlatformServices platform{"deck_bench"};
  NoMediaControl clips;
  Tform_mixer* form = nullptr;
};

// tick_share_of_period: the tick's time over its 50 ms period.
void BM_DeckTick(benchmark::State& state) {
  PlayingDeck deck;
  double seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    deck.form->Timer1Timer(nullptr);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["tick_share_of_period"] =
      seconds / static_cast<double>(state.iterations()) / kTickSeconds;
}
BENCHMARK(BM_DeckTick);

// paint_share_of_period: one graph box's paint over the 50 ms period of the tick that asks
// for it.
void BM_GraphBoxPaint(benchmark::State& state) {
  PlayingDeck deck;
  deck.form->Timer1Timer(nullptr);
  QImage image(deck.form->paintboxLeft->size(), QImage::Format_RGB32);
  double seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    image.fill(Qt::black);
    QPainter canvas(&image);
    deck.form->paintboxLeftPaint(deck.form->paintboxLeft, canvas);
    canvas.end();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["paint_share_of_period"] =
      seconds / static_cast<double>(state.iterations()) / kTickSeconds;
}
BENCHMARK(BM_GraphBoxPaint);

}  // namespace

}  // namespace turnova::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  turnova::InitializeDecoders();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  turnova::ReleaseDecoders();
  return 0;
}
