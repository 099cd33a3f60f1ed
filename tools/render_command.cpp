#include <cmath>
#include <cstdio>
#include <limits>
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

// A gain of --eq in dB: a number up to +6, or "kill" / "-inf" for the band gone.
double BandGainDb(const std::string& text) {
  if (text == "kill" || text == "-inf") return -std::numeric_limits<double>::infinity();
  std::size_t used = 0;
  double db = 0;
  try {
    db = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(db) || db > DeckEqSettings::kMaxGainDb) {
    throw std::invalid_argument("--eq takes gains in dB up to +6, or kill, not \"" + text + "\"");
  }
  return db;
}

// --eq LOW,MID,HIGH and --filter F as the deck's EQ setting.
DeckEqSettings EqSettings(const Arguments& arguments) {
  DeckEqSettings settings;
  if (const std::optional<std::string> eq = arguments.text("--eq")) {
    std::vector<std::string> gains;
    std::size_t start = 0;
    for (std::size_t comma; (comma = eq->find(',', start)) != std::string::npos;
         start = comma + 1) {
      gains.push_back(eq->substr(start, comma - start));
    }
    gains.push_back(eq->substr(start));
    if (gains.size() != kEqBands) throw std::invalid_argument("--eq needs LOW,MID,HIGH");
    for (std::size_t band = 0; band < kEqBands; ++band) {
      settings.gainDb[band] = BandGainDb(gains[band]);
    }
  }
  if (const std::optional<std::string> filter = arguments.text("--filter")) {
    std::size_t used = 0;
    try {
      settings.filter = std::stod(*filter, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != filter->size() || !(std::abs(settings.filter) <= 1)) {
      throw std::invalid_argument("--filter takes a value from -1 to 1, not \"" + *filter + "\"");
    }
  }
  return settings;
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  const Arguments arguments(
      args, {"--out", "--volume", "--pan", "--frequency", "--loop-ms", "--eq", "--filter"},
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
  const DeckEqSettings eq = EqSettings(arguments);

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
  channel->SetEq(eq);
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
