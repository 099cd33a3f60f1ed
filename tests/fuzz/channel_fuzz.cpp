// A channel created and played from arbitrary bytes on the virtual backend: the path from a
// file's header to the sizes of the buffers it streams into.
#include <cstdint>
#include <exception>

#include "engine/dsmixer.h"
#include "engine/virtual_sound_backend.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = (turnova::InitializeDecoders(), true);
  static turnova::fuzz::MemoryFile file;
  (void)started;
  turnova::VirtualScheduler scheduler;
  turnova::VirtualSoundBackend backend(scheduler);
  turnova::TDSMixer mixer(scheduler, backend);
  mixer.SetOnError([](const std::exception&) {});
  try {
    auto* channel = new turnova::TDSMixerChannel(mixer, file.Write(data, size));
    channel->Play();
    scheduler.advance(600);
    channel->SetFrequency(channel->Format().nSamplesPerSec / 2 + 100);
    channel->SetPosition(static_cast<std::int32_t>(channel->Duration() / 2));
    channel->Play();
    scheduler.advance(1200);
  } catch (const std::exception&) {
    // Refused files and refused controls answer with a message; the mixer carries on.
  }
  return 0;
}
