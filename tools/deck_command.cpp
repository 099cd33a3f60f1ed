// turnova-tool deck: one track on deck A or B of the console, loaded, played and watched to its
// end by the window's own handlers, on the sound system or rendered in virtual time.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/portaudio_backend.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "platform/qt_scheduler.h"
#include "platform/virtual_scheduler.h"
#include "soundcard/alsa_card_backend.h"
#include "soundcard/virtual_sound_card.h"
#include "tools/commands.h"
#include "tools/terminal_platform_services.h"
#include "tools/tool_arguments.h"
#include "ui/UMIXER.h"

namespace turnova::tool {

namespace {

// Virtual time moves in steps this long while the deck plays.
constexpr std::uint64_t kStepMs = 10;
// How much longer than its length (at its playback frequency) a track may take to stop.
constexpr std::uint64_t kStopGraceMs = 5000;
// What the sound system still holds when the deck stops (see the play command).
constexpr int kDrainMs = 1500;

struct DeckOptions {
  bool deckA = true;
  std::string file;
  std::optional<long long> device;
  std::optional<long long> frequency;
  std::optional<long long> from;
};

// The first thing the window showed, as the command's failure.
void FailOnMessage(const TerminalPlatformServices& platform) {
  if (!platform.shown.empty()) throw std::runtime_error(platform.shown.front());
}

// The deck's channel now: a track that ended makes way for the list's next entry.
TDSMixerChannel* DeckChannel(const Tform_mixer& form, const DeckOptions& options) {
  return options.deckA ? form.ChannelA : form.ChannelB;
}

bool DeckPlaying(const Tform_mixer& form, const DeckOptions& options) {
  const TDSMixerChannel* channel = DeckChannel(form, options);
  return channel != nullptr && channel->Playing();
}

// Puts the file into the deck's list, loads it and plays it through the deck's handlers, as
// the user would, with Auto Mix off so that the one track is all that plays; returns the deck's
// channel.
TDSMixerChannel& StartDeck(Tform_mixer& form, const DeckOptions& options,
                           const TerminalPlatformServices& platform) {
  form.CheckBox2->setChecked(false);
  form.CheckBox2Click(&form);
  if (options.device) form.OutputDeviceIndex = static_cast<std::uint16_t>(*options.device);
  ListBox* names = options.deckA ? form.ListBox1 : form.ListBox2;
  ListBox* paths = options.deckA ? form.ListBox3 : form.ListBox4;
  const QString path = QFile::decodeName(options.file.c_str());
  names->Add(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
  paths->Add(path);
  options.deckA ? form.ListBox1Click(&form) : form.ListBox2Click(&form);
  FailOnMessage(platform);
  options.deckA ? form.BitBtn2Click(&form) : form.BitBtn6Click(&form);
  // The sliders as the user moves them once the deck plays.
  if (options.frequency) {
    (options.deckA ? form.trackFrequencia : form.TrackBar4)
        ->setValue(static_cast<int>(*options.frequency));
  }
  if (options.from) {
    (options.deckA ? form.TrackBar1 : form.TrackBar5)->setValue(static_cast<int>(*options.from));
  }
  FailOnMessage(platform);
  return *DeckChannel(form, options);
}

void PrintDeck(Tform_mixer& form, const DeckOptions& options, const TDSMixerChannel& channel) {
  const Label* total = options.deckA ? form.Label3 : form.Label24;
  std::printf("duration_ms=%u\ntotal=%s\n", channel.Duration(),
              total->text().toStdString().c_str());
}

int RenderDeck(const DeckOptions& options, const std::string& out) {
  VirtualScheduler scheduler;
  VirtualSoundBackend sound(scheduler);
  // Offline, no sound card is touched.
  VirtualSoundCard card;
  TerminalPlatformServices platform;
  QPointer<Tform_mixer> form = new Tform_mixer(ConsoleServices{scheduler, platform, sound, card});
  const std::uint64_t start = scheduler.elapsedMs();
  TDSMixerChannel& started = StartDeck(*form, options, platform);
  const std::uint64_t limit = std::uint64_t{started.Duration()} * started.Format().nSamplesPerSec /
                                  std::max<std::uint32_t>(started.Frequency(), 1) +
                              kStopGraceMs;
  while (DeckPlaying(*form, options) && platform.shown.empty() &&
         scheduler.elapsedMs() - start < limit) {
    scheduler.advance(kStepMs);
  }
  FailOnMessage(platform);
  if (DeckPlaying(*form, options)) {
    throw std::runtime_error("The deck did not stop at the end of its track.");
  }
  const std::uint64_t stoppedMs = scheduler.elapsedMs() - start;
  PrintDeck(*form, options, *DeckChannel(*form, options));
  std::printf("stopped_ms=%llu\n", static_cast<unsigned long long>(stoppedMs));
  delete form.data();

  const VirtualSoundBackend::Recording& heard = sound.Recordings().back();
  const std::size_t bytes =
      std::min<std::size_t>(heard.bytes.size(), stoppedMs * heard.format.nSamplesPerSec / 1000 *
                                                    heard.format.nBlockAlign);
  WriteWaveFile(out, heard.format, heard.bytes.data(), bytes);
  return 0;
}

int PlayDeck(const DeckOptions& options) {
  QtScheduler scheduler;
  PortAudioBackend sound;
  AlsaCardBackend card;
  TerminalPlatformServices platform;
  QPointer<Tform_mixer> form = new Tform_mixer(ConsoleServices{scheduler, platform, sound, card});
  StartDeck(*form, options, platform);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!platform.shown.empty()) {
      watch.stop();
      QApplication::exit(1);
    } else if (!DeckPlaying(*form, options)) {
      watch.stop();
      QTimer::singleShot(kDrainMs, [] { QApplication::quit(); });
    }
  });
  watch.start(static_cast<int>(kStepMs));
  QApplication::exec();
  FailOnMessage(platform);
  PrintDeck(*form, options, *DeckChannel(*form, options));
  delete form.data();
  return 0;
}

}  // namespace

int RunDeck(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--deck", "--device", "--frequency", "--from", "--out"}, {});
  if (arguments.positional().size() != 1) throw std::invalid_argument("one FILE is needed");
  DeckOptions options;
  options.file = arguments.positional().front();
  const std::string deck = arguments.text("--deck").value_or("A");
  if (deck != "A" && deck != "B") throw std::invalid_argument("--deck is A or B");
  options.deckA = deck == "A";
  for (const auto& [name, value] :
       {std::pair{"--device", &options.device}, std::pair{"--frequency", &options.frequency},
        std::pair{"--from", &options.from}}) {
    if (arguments.has(name)) *value = arguments.integer(name, 0);
  }

  // The console's widgets, without a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "turnova-tool";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  const std::optional<std::string> out = arguments.text("--out");
  return out ? RenderDeck(options, *out) : PlayDeck(options);
}

}  // namespace turnova::tool
