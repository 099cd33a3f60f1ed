// A channel created and played from arbitrary bytes on the virtual backend: the path from a
// file's header to the sizes of the buffers it streams into.
#include <cstdint>
#include <exception>

#include "engine/dsmixer.h"
#include "engine/virtual_sound_backend.h"
#include "tests/fuzz/memory_file.h"

namespace {

// Long enough for the mixer to read every frame layout and run the resampler's history through;
// the samples after that take no other path, so the device plays them unheard.
constexpr std::uint64_t kHeardMs = 10;

// Moves on `ms` of virtual time, of which the device mixes the first few in full.
void PlayFor(turnova::VirtualScheduler& scheduler, turnova::VirtualSoundBackend& backend,
             std::uint64_t ms) {
  backend.SetSilent(false);
  scheduler.advance(kHeardMs);
  backend.SetSilent(true);
  scheduler.advance(ms - kHeardMs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = (turnova::InitializeDecoders(), true);
  static turnova::fuzz::MemoryFile file;
  (void)started;
  turnova::VirtualScheduler scheduler;
  turnova::VirtualSoundBackend backend(scheduler);
  turnova::TDSMixer mixer(scheduler, backend);
  mixer.SetOnError([](const std::exception&) {});
  // The shortest buffer runs the same refills, wraps and stops with a third of the bytes to
  // decode, and its play cursor comes round to the start within the second play below.
  mixer.SetBufferLength(1000);
  try {
    auto* channel = new turnova::TDSMixerChannel(mixer, file.Write(data, size));
    // One segment's refill, then from the middle once round the buffer at another speed.
    channel->Play();
    PlayFor(scheduler, backend, 260);
    channel->SetFrequency(channel->Format().nSamplesPerSec / 2 + 100);
    channel->SetPosition(static_cast<std::int32_t>(channel->Duration() / 2));
    channel->Play();
    PlayFor(scheduler, backend, 1010);
  } catch (const std::exception&) {
    // Refused files and refused controls answer with a message; the mixer carries on.
  }
  return 0;
}
