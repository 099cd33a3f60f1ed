// turnova-tool deck and preview: one track on deck A or B of the console, or on its preview
// player, started, played and watched to its end by the window's own handlers, on the sound
// system or rendered in virtual time.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/portaudio_backend.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "library/name_text.h"
#include "platform/qt_scheduler.h"
#include "platform/virtual_scheduler.h"
#include "soundcard/alsa_card_backend.h"
#include "soundcard/virtual_sound_card.h"
#include "tools/commands.h"
#include "tools/offscreen_application.h"
#include "tools/terminal_platform_services.h"
#include "tools/tool_arguments.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/media_control.h"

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
  // The headphones' device: the deck is heard there as well, its "Pré-escuta" ticked.
  std::optional<long long> cueDevice;
  std::optional<long long> frequency;
  std::optional<long long> from;
  // Whether the device's underruns are printed at the end.
  bool stats = false;
  // Whether the deck's "Manter tom" and "Qualidade alta" are ticked before the track is loaded.
  bool keyLock = false;
  bool keyLockQuality = false;
  // The Icecast address the deck's sound is streamed to, and the encoder's quality.
  std::optional<std::string> broadcast;
  std::optional<long long> quality;

  // The deck's number in the window: 1 for deck A, 2 for deck B.
  int number() const { return deckA ? 1 : 2; }
};

// One player of the console as the commands run it: how the file is put on it and started, the
// player's channel now (a deck's track that ended makes way for its list's next entry), and
// what is printed once it has stopped.
struct PlayerRun {
  std::function<void(Tform_mixer&, const TerminalPlatformServices&)> start;
  std::function<TDSMixerChannel*(const Tform_mixer&)> channel;
  std::function<void(Tform_mixer&, const TDSMixerChannel&)> print;

  bool playing(const Tform_mixer& form) const {
    const TDSMixerChannel* now = channel(form);
    return now != nullptr && now->Playing();
  }
};

// The deck's channel now: a track that ended makes way for the list's next entry.
TDSMixerChannel* DeckChannel(const Tform_mixer& form, const DeckOptions& options) {
  return form.deck(options.number()).channel;
}

// Puts the file into the deck's list, loads it and plays it through the deck's handlers, as
// the user would, with Auto Mix off so that the one track is all that plays.
void StartDeck(Tform_mixer& form, const DeckOptions& options,
               const TerminalPlatformServices& platform) {
  form.CheckBox2->setChecked(false);
  form.CheckBox2Click(&form);
  if (options.device) form.OutputDeviceIndex = static_cast<std::uint16_t>(*options.device);
  if (options.broadcast) {
    const std::optional<int> quality =
        options.quality ? std::optional<int>(static_cast<int>(*options.quality)) : std::nullopt;
    form.StartBroadcast(*options.broadcast, quality);
    platform.FailOnShown();
  }
  const DeckRecord& deck = form.deck(options.number());
  if (options.keyLock) deck.keyLock->trigger();
  if (options.keyLockQuality) deck.keyLockQuality->trigger();
  if (options.cueDevice) {
    MenuItem* headphones = form.CueMenu != nullptr
                               ? form.CueMenu->Item(static_cast<int>(*options.cueDevice) + 1)
                               : nullptr;
    if (headphones == nullptr) throw std::invalid_argument("no such --cue-device");
    headphones->trigger();
    deck.cue->trigger();
  }
  deck.list->Add(name_text(options.file.substr(options.file.rfind('/') + 1)));
  deck.paths->AddPath(options.file);
  options.deckA ? form.ListBox1Click(&form) : form.ListBox2Click(&form);
  platform.FailOnShown();
  options.deckA ? form.BitBtn2Click(&form) : form.BitBtn6Click(&form);
  // The sliders as the user moves them once the deck plays.
  if (options.frequency) {
    deck.frequency->setValue(static_cast<int>(*options.frequency));
  }
  if (options.from) {
    deck.position->setValue(static_cast<int>(*options.from));
  }
  platform.FailOnShown();
}

void PrintDeck(Tform_mixer& form, const DeckOptions& options, const TDSMixerChannel& channel) {
  const DeckRecord& deck = form.deck(options.number());
  std::printf("duration_ms=%u\ntotal=%s\n", channel.Duration(),
              deck.total->text().toStdString().c_str());
  if (options.stats) {
    std::printf("underruns=%llu\n", static_cast<unsigned long long>(deck.mixer->OutputUnderruns()));
  }
}

// Puts the file into the catalog as its only entry, as a capture of it would, and plays that
// row through the preview's Play button.
void StartPreview(Tform_mixer& form, const std::string& file,
                  const std::optional<long long>& device,
                  const TerminalPlatformServices& platform) {
  if (device) form.OutputDeviceIndex = static_cast<std::uint16_t>(*device);
  const std::filesystem::path path(file);
  const CatalogEntry& entry = form.CatalogEntries[1] =
      CatalogEntry{std::to_string(1), path.parent_path(), path.filename(), file};
  form.StringGrid1->SetRowCount(2);
  form.StringGrid1->SetCell(0, 1, QStringLiteral("000001"));
  form.StringGrid1->SetCell(1, 1, name_text(entry.DisplayName));
  form.StringGrid1->SetRow(1);
  form.BitBtn21Click(&form);
  platform.FailOnShown();
  if (form.PreviewChannel == nullptr) throw std::runtime_error("The preview did not start.");
}

int RenderPlayer(const PlayerRun& player, const std::string& out) {
  VirtualScheduler scheduler;
  VirtualSoundBackend sound(scheduler);
  // Offline, no sound card is touched.
  VirtualSoundCard card;
  TerminalPlatformServices platform;
  NoMediaControl clips;
  QPointer<Tform_mixer> form =
      new Tform_mixer(ConsoleServices{scheduler, platform, sound, card, clips});
  const std::uint64_t start = scheduler.elapsedMs();
  player.start(*form, platform);
  TDSMixerChannel& started = *player.channel(*form);
  const std::uint64_t limit = std::uint64_t{started.Duration()} * started.Format().nSamplesPerSec /
                                  std::max<std::uint32_t>(started.Frequency(), 1) +
                              kStopGraceMs;
  while (player.playing(*form) && platform.shown.empty() && scheduler.elapsedMs() - start < limit) {
    scheduler.advance(kStepMs);
  }
  platform.FailOnShown();
  if (player.playing(*form)) {
    throw std::runtime_error("The player did not stop at the end of its track.");
  }
  const std::uint64_t stoppedMs = scheduler.elapsedMs() - start;
  player.print(*form, *player.channel(*form));
  std::printf("stopped_ms=%llu\n", static_cast<unsigned long long>(stoppedMs));
  delete form.data();

  const VirtualSoundBackend::Recording& heard = sound.Recordings().back();
  const std::size_t bytes =
      std::min<std::size_t>(heard.bytes.size(), stoppedMs * heard.format.nSamplesPerSec / 1000 *
                                                    heard.format.nBlockAlign);
  WriteWaveFile(out, heard.format, heard.bytes.data(), bytes);
  return 0;
}

// Tells standard error each time a broadcast goes on air or down, once per change.
class BroadcastReport {
 public:
  void Update(Tform_mixer& form) {
    const Broadcaster* broadcaster = form.CurrentBroadcast();
    if (broadcaster == nullptr) return;
    const Broadcaster::State state = broadcaster->CurrentState();
    if (state == state_) return;
    state_ = state;
    if (state == Broadcaster::State::kOnAir) std::fprintf(stderr, "broadcast: on air\n");
    if (state == Broadcaster::State::kDown) {
      std::fprintf(stderr, "broadcast: down (%s)\n", broadcaster->DownReason().c_str());
    }
  }

 private:
  Broadcaster::State state_ = Broadcaster::State::kConnecting;
};

int PlayPlayer(const PlayerRun& player) {
  QtScheduler scheduler;
  PortAudioBackend sound;
  AlsaCardBackend card;
  TerminalPlatformServices platform;
  NoMediaControl clips;
  QPointer<Tform_mixer> form =
      new Tform_mixer(ConsoleServices{scheduler, platform, sound, card, clips});
  player.start(*form, platform);
  QTimer watch;
  BroadcastReport broadcast;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    broadcast.Update(*form);
    if (!platform.shown.empty()) {
      watch.stop();
      QApplication::exit(1);
    } else if (!player.playing(*form)) {
      watch.stop();
      QTimer::singleShot(kDrainMs, [] { QApplication::quit(); });
    }
  });
  watch.start(static_cast<int>(kStepMs));
  QApplication::exec();
  platform.FailOnShown();
  player.print(*form, *player.channel(*form));
  delete form.data();
  return 0;
}

// Runs the player offscreen: rendered in virtual time into `out`, or on the sound system.
int RunPlayer(const PlayerRun& player, const std::optional<std::string>& out) {
  const OffscreenApplication application;
  return out ? RenderPlayer(player, *out) : PlayPlayer(player);
}

}  // namespace

int RunDeck(const std::vector<std::string>& args) {
  const Arguments arguments(args,
                            {"--deck", "--device", "--cue-device", "--frequency", "--from", "--out",
                             "--broadcast", "--quality"},
                            {"--stats", "--key-lock", "--high-quality"});
  if (arguments.positional().size() != 1) throw std::invalid_argument("one FILE is needed");
  DeckOptions options;
  options.file = arguments.positional().front();
  const std::string deck = arguments.text("--deck").value_or("A");
  if (deck != "A" && deck != "B") throw std::invalid_argument("--deck is A or B");
  options.deckA = deck == "A";
  options.stats = arguments.has("--stats");
  options.keyLock = arguments.has("--key-lock");
  options.keyLockQuality = arguments.has("--high-quality");
  for (const auto& [name, value] :
       {std::pair{"--device", &options.device}, std::pair{"--cue-device", &options.cueDevice},
        std::pair{"--frequency", &options.frequency}, std::pair{"--from", &options.from},
        std::pair{"--quality", &options.quality}}) {
    if (arguments.has(name)) *value = arguments.integer(name, 0);
  }
  options.broadcast = arguments.text("--broadcast");
  if (options.broadcast && arguments.has("--out")) {
    throw std::invalid_argument("--broadcast streams what the sound system plays, not --out");
  }
  const PlayerRun player{[&](Tform_mixer& form, const TerminalPlatformServices& platform) {
                           StartDeck(form, options, platform);
                         },
                         [&](const Tform_mixer& form) { return DeckChannel(form, options); },
                         [&](Tform_mixer& form, const TDSMixerChannel& channel) {
                           PrintDeck(form, options, channel);
                         }};
  return RunPlayer(player, arguments.text("--out"));
}

int RunPreview(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--device", "--out"}, {});
  if (arguments.positional().size() != 1) throw std::invalid_argument("one FILE is needed");
  const std::string file = arguments.positional().front();
  std::optional<long long> device;
  if (arguments.has("--device")) device = arguments.integer("--device", 0);
  const PlayerRun preview{[&](Tform_mixer& form, const TerminalPlatformServices& platform) {
                            StartPreview(form, file, device, platform);
                          },
                          [](const Tform_mixer& form) { return form.PreviewChannel; },
                          [](Tform_mixer&, const TDSMixerChannel& channel) {
                            std::printf("duration_ms=%u\n", channel.Duration());
                          }};
  return RunPlayer(preview, arguments.text("--out"));
}

}  // namespace turnova::tool
