#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dsmixer.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "platform/virtual_scheduler.h"
#include "recording/sound_file.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"

namespace turnova::tool {

namespace {

// Virtual time moves in steps this long while waiting for the channel to stop.
constexpr std::uint64_t kStepMs = 10;
// How much longer than its length (at its playback frequency) a channel may take to stop.
constexpr std::uint64_t kStopGraceMs = 5000;

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--out", "--volume", "--pan", "--frequency", "--loop-ms"},
                            {"--key-lock", "--high-quality"});
  if (arguments.positional().size() != 1) throw std::invalid_argument("one FILE is needed");
  const std::optional<std::string> out = arguments.text("--out");
  if (!out) throw std::invalid_argument("--out OUT.wav is needed");
  if (const std::optional<std::string> problem = OutputFileProblem(*out)) {
    throw std::runtime_error(*problem);
  }
  const long long volume = arguments.integer("--volume", 0);
  const long long pan = arguments.integer("--pan", 0);
  const long long frequency = arguments.integer("--frequency", 0);
  const long long loopMs = arguments.integer("--loop-ms", -1);

  VirtualScheduler scheduler;
  VirtualSoundBackend backend(scheduler);
  TDSMixer mixer(scheduler, backend);
  std::optional<std::string> tickError;
  mixer.SetOnError([&](const std::exception& error) {
    if (!tickError) tickError = error.what();
  });
  std::optional<std::uint64_t> stoppedAt;
  mixer.OnStop = [&](TDSMixerChannel*) {
    if (!stoppedAt) stoppedAt = scheduler.elapsedMs();
  };

  // The mixer frees the channel when it goes.
  TDSMixerChannel* channel = new TDSMixerChannel(mixer, arguments.positional().front());
  channel->SetVolume(static_cast<std::int32_t>(volume));
  if (arguments.has("--high-quality")) channel->SetKeyLockEngine(KeyLockEngine::kFiner);
  channel->SetKeyLock(arguments.has("--key-lock"));
  const std::uint64_t start = scheduler.elapsedMs();
  channel->Play();
  // Pan and frequency need the channel's buffer, which its first Play makes; nothing has been
  // heard yet at this same virtual moment.
  if (arguments.has("--pan")) channel->SetPan(static_cast<std::int32_t>(pan));
  if (arguments.has("--frequency")) channel->SetFrequency(static_cast<std::uint32_t>(frequency));
  if (channel->KeyLock() && arguments.has("--frequency")) {
    // The first segment was shifted for the file's own rate and is already under the cursor:
    // start again from the file's start at the new frequency, before anything is heard.
    channel->Stop();
    stoppedAt.reset();
    channel->Play();
  }

  if (loopMs >= 0) {
    channel->SetLoop(true);
    scheduler.advance(static_cast<std::uint64_t>(loopMs));
    if (!tickError) channel->Stop();
  } else {
    const std::uint32_t rate = channel->Format().nSamplesPerSec;
    const std::uint32_t playedAt = std::max<std::uint32_t>(channel->Frequency(), 1);
    const std::uint64_t limit = std::uint64_t{channel->Duration()} * rate / playedAt + kStopGraceMs;
    while (!stoppedAt && !tickError && scheduler.elapsedMs() - start < limit) {
      scheduler.advance(kStepMs);
    }
    if (!stoppedAt && !tickError) {
      throw std::runtime_error("The channel did not stop at the end of its file.");
    }
  }
  if (tickError) throw std::runtime_error(*tickError);

  // What was heard from Play up to the stop, in the mixer's primary format.
  const VirtualSoundBackend::Recording& heard = backend.Recordings().back();
  const std::uint64_t stoppedMs = *stoppedAt - start;
  const std::size_t bytes =
      std::min<std::size_t>(heard.bytes.size(), stoppedMs * heard.format.nSamplesPerSec / 1000 *
                                                    heard.format.nBlockAlign);
  WriteWaveFile(*out, heard.format, heard.bytes.data(), bytes);
  std::printf("stopped_ms=%llu\nduration_ms=%u\n", static_cast<unsigned long long>(stoppedMs),
              channel->Duration());
  return 0;
}

}  // namespace turnova::tool
