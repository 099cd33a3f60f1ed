// Sorvelo Turnova: the splash shows while the console is built, then the message loop runs
// until the console is closed.

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/command_line.h"
#include "app/console_stats.h"
#include "controllers/rtmidi_ports.h"
#include "engine/audioio.h"
#include "engine/portaudio_backend.h"
#include "library/collection_store.h"
#include "platform/console_instance.h"
#include "platform/qt_platform_services.h"
#include "platform/qt_scheduler.h"
#include "platform/settings_file.h"
#include "soundcard/alsa_card_backend.h"
#include "ui/UMIXER.h"
#include "ui/mpv_media_control.h"
#include "ui/uabertura.h"
#include "ui/udir.h"

int main(int argc, char* argv[]) {
  using namespace turnova;

  if (const std::optional<int> answered = answer_without_window(argc, argv)) return *answered;
  QApplication application(argc, argv);
  // Qt has taken its own options out of argv by now; what is left names the playlists, taken as
  // the bytes given so that a name that is not UTF-8 still opens, the recording and the
  // broadcast.
  const StartOptions start = start_options(argc, argv);
  if (start.exitStatus) return *start.exitStatus;
  set_up_application();

  // A console already running in this session takes the lists, and this start ends.
  ConsoleInstance instance(start.newInstance ? QString() : private_runtime_folder());
  if (instance.connectToRunning()) {
    if (start.record || start.broadcast || start.cueDevice || start.library) {
      std::fputs(
          "sorvelo-turnova: a console is already running; --record, --broadcast, "
          "--cue-device and --library start another one only with --new-instance\n",
          stderr);
      return 2;
    }
    return instance.handOver(start.files) ? EXIT_SUCCESS : EXIT_FAILURE;
  }

  // The decoders and the sound system start before any window exists and end after the last.
  struct DecodersInUse {
    DecodersInUse() { InitializeDecoders(); }
    ~DecodersInUse() { ReleaseDecoders(); }
  } decoders;
  PortAudioBackend sound;
  AlsaCardBackend card;
  QtScheduler scheduler;
  QtPlatformServices platform(kApplicationTitle);
  // Clips play in the catalog's panel, with their sound on the system's own output.
  MpvMediaControl clips;
  // The controllers' ports; the console lets go of them before it goes.
  RtMidiPorts midi;

  // The collection: what the console knows of its tracks, analysed in the background. Without
  // one the console plays all the same, and the window "Biblioteca" says why when opened.
  std::unique_ptr<CollectionStore> collection;
  try {
    collection = std::make_unique<CollectionStore>(CollectionStore::DefaultPath());
  } catch (const std::exception&) {
  }
  std::optional<CollectionAnalysisSource> known;
  if (collection) known.emplace(*collection);

  QPointer<Tform_mixer> mixer;
  try {
    // The splash is painted at once and goes away as soon as the console exists, or has
    // failed to come into being.
    auto splash = std::make_unique<Tform_abertura>();
    splash->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    splash->repaint();
    mixer = new Tform_mixer(ConsoleServices{scheduler, platform, sound, card, clips,
                                            known ? &*known : nullptr, collection.get()});
  } catch (const std::exception& error) {
    platform.showError(error.what());
    return EXIT_FAILURE;
  }
  Tform_dir captureByDirectory(*mixer);
  mixer->form_dir = &captureByDirectory;

  // The console frees itself when it closes; that ends the program.
  QObject::connect(mixer, &QObject::destroyed, &application, &QApplication::quit);
  if (start.cueDevice && !mixer->ChooseCueDevice(*start.cueDevice)) {
    std::fprintf(stderr, "sorvelo-turnova: no output device is named '%s'\n",
                 start.cueDevice->c_str());
    return EXIT_FAILURE;
  }
  if (start.stats) new ConsoleStatsOnClose(*mixer);
  mixer->show();
  // A settings file that cannot be read leaves the console on its defaults, and the user told.
  if (const std::optional<std::string> problem = SettingsFileProblem()) {
    platform.showMessage(*problem);
  }
  mixer->StartControllers(midi, defaultMappingFolders());
  if (collection) run_handler(platform, [&mixer] { mixer->StartCollectionAnalysis(); });
  if (start.record && !mixer->StartRecording(*start.record)) return EXIT_FAILURE;
  if (start.broadcast && !mixer->StartBroadcast(*start.broadcast)) return EXIT_FAILURE;
  // Playlist files named on the command line fill deck A, then deck B, as their open buttons
  // would.
  mixer->OpenStartPlaylists(start.files);
  if (start.library) run_handler(platform, [&mixer] { mixer->Biblioteca1Click(nullptr); });
  instance.acceptHandOvers([&mixer](const std::vector<std::string>& files) {
    if (mixer) mixer->OpenHandedPlaylists(files);
  });
  const int status = QApplication::exec();
  delete mixer;
  return status;
}
