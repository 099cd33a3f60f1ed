#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dsmixer.h"
#include "engine/portaudio_backend.h"
#include "platform/qt_scheduler.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"

namespace turnova::tool {

namespace {

// Well beyond the sound system's own buffering (PulseAudio held up to a quarter of a second of
// the stream through its ALSA plugin).
constexpr int kDrainMs = 1500;

}  // namespace

int RunDevices(const std::vector<std::string>& args) {
  const Arguments arguments(args, {}, {});
  if (!arguments.positional().empty()) throw std::invalid_argument("devices takes no FILE");
  QtScheduler scheduler;
  PortAudioBackend backend;
  TDSMixer mixer(scheduler, backend);
  const int count = mixer.DeviceCount();
  for (int index = 0; index < count; ++index) {
    std::printf("%d=%s\n", index, mixer.GetDeviceName(index).c_str());
  }
  return 0;
}

int RunPlay(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--device"}, {"--stats"});
  if (arguments.positional().size() != 1) throw std::invalid_argument("one FILE is needed");
  const long long device = arguments.integer("--device", 0);

  int argc = 1;
  char name[] = "turnova-tool";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  QtScheduler scheduler;
  PortAudioBackend backend;
  TDSMixer mixer(scheduler, backend);
  std::optional<std::string> tickError;
  mixer.SetOnError([&](const std::exception& error) {
    if (!tickError) tickError = error.what();
    QCoreApplication::exit(1);
  });
  // The channel stops when the mixer has taken its last sample; the sound system still holds
  // what it has been given by then, which closing the device at once would cut off.
  mixer.OnStop = [](TDSMixerChannel*) {
    QTimer::singleShot(kDrainMs, [] { QCoreApplication::quit(); });
  };

  // The mixer frees the channel when it goes.
  TDSMixerChannel* channel = new TDSMixerChannel(mixer, arguments.positional().front());
  if (arguments.has("--device")) mixer.SelectDevice(static_cast<int>(device));
  channel->Play();
  QCoreApplication::exec();
  if (tickError) throw std::runtime_error(*tickError);
  std::printf("duration_ms=%u\n", channel->Duration());
  if (arguments.has("--stats")) {
    std::printf("underruns=%llu\n", static_cast<unsigned long long>(mixer.OutputUnderruns()));
  }
  return 0;
}

}  // namespace turnova::tool
