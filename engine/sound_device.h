#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/dsound.h"
#include "engine/master_tap.h"
#include "engine/software_mixer.h"
#include "engine/sound_backend.h"
#include "engine/sound_buffer.h"

namespace turnova {

// One opened output device: the software mixer, the primary format and, once the primary
// buffer plays, the backend's stream, which then runs until the device is destroyed. Buffers
// created here must be destroyed before the device.
class SoundDevice {
 public:
  // The default format of a freshly opened device.
  static constexpr WAVEFORMATEX kDefaultFormat{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};

  static HRESULT Create(SoundBackend& backend, const std::optional<std::string>& id,
                        std::unique_ptr<SoundDevice>& device);
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Nothing competes for the device, so every level is granted.
  HRESULT SetCooperativeLevel(void* window, std::uint32_t level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC& description, std::unique_ptr<SoundBuffer>& buffer);

  // Why the device's stream stopped playing, or nothing while it plays (or has not started).
  std::optional<std::string> StreamFailure();
  // Replaces a failed stream by a new one on the same device; the buffers keep their cursors,
  // so what they hold is heard from where the device stopped. DS_OK once it plays again.
  HRESULT RestartStream();
  // Moves the device's stream, with every buffer on it, to the device `id`: the buffers keep
  // their cursors. When it does not start there, the stream goes back where it was.
  HRESULT MoveStream(const std::optional<std::string>& id);
  // The device's underruns over every stream it has run, and each time one of its streaming
  // buffers ran dry.
  std::uint64_t Underruns() const;
  // Every stream of the device from now on (the running one too) feeds `tap`; none: stops.
  void SetTap(MasterTap* tap);

 private:
  class PrimaryBuffer;

  SoundDevice(SoundBackend& backend, const std::optional<std::string>& id);
  HRESULT SetPrimaryFormat(const WAVEFORMATEX& format);
  HRESULT StartStream();
  // Ends the running stream, keeping its count of underruns.
  void StopStream();
  void OpenTapSource();
  void CloseTapSource();

  SoundBackend& backend_;
  std::optional<std::string> id_;
  SoftwareMixer mixer_;
  std::unique_ptr<SoundStream> stream_;
  // Whether the device's output has been started: then it plays on wherever it moves, even from
  // a stream that was lost.
  bool streamStarted_ = false;
  std::uint64_t endedStreamsUnderruns_ = 0;
  MasterTap* tap_ = nullptr;
  std::shared_ptr<TapSource> tapSource_;
};

}  // namespace turnova
