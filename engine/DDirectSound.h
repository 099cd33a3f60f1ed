#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dsound.h"
#include "engine/sound_backend.h"
#include "engine/sound_buffer.h"
#include "engine/sound_device.h"

namespace turnova {

// A failed call of a sound or media service, with the service's result code.
class EDirectXError : public std::runtime_error {
 public:
  EDirectXError(const std::string& message, std::int32_t errorCode)
      : std::runtime_error(message), ErrorCode(errorCode) {}
  std::int32_t ErrorCode;
};

class EDirectSoundError : public EDirectXError {
 public:
  using EDirectXError::EDirectXError;
};

class EDirectSoundLinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns on DS_OK; raises EDirectSoundError for any other result, success codes included.
void DSCheck(HRESULT result);

// One output device as the backend reports it; the default device has no Guid.
struct TDSDevice {
  std::optional<std::string> Guid;
  std::string Description;
  std::string Module;
  // The system's name of the device (see SoundDeviceInfo); empty for the default device.
  std::string SystemName = {};
};

using TDSDevices = std::vector<TDSDevice>;

// Appends every output device of the backend, in the backend's order.
void EnumerateDSDevices(SoundBackend& backend, TDSDevices& devices);

class TDirectSoundBuffer;

// One opened output device with its primary buffer. It owns every buffer created on it and
// destroys those still registered when it is destroyed.
class TDirectSound {
 public:
  TDirectSound(SoundBackend& backend, const std::optional<std::string>& guid,
               std::uint32_t primaryFlags);
  ~TDirectSound();
  TDirectSound(const TDirectSound&) = delete;
  TDirectSound& operator=(const TDirectSound&) = delete;

  void SetCooperativeLevel(void* window, std::uint32_t level);
  void GetPrimaryFormat(WAVEFORMATEX& format);
  void SetPrimaryFormat(const WAVEFORMATEX& format);

  SoundDevice& Interface() { return *device_; }
  const std::vector<TDirectSoundBuffer*>& Buffers() const { return Buffers_; }
  TDirectSoundBuffer& Primary() { return *Primary_; }

 private:
  friend class TDirectSoundBuffer;
  void Register(TDirectSoundBuffer* buffer);
  void Unregister(TDirectSoundBuffer* buffer);

  std::unique_ptr<SoundDevice> device_;
  std::vector<TDirectSoundBuffer*> Buffers_;
  TDirectSoundBuffer* Primary_ = nullptr;
};

// One buffer of a device. Create it with new; it registers with its device, which deletes it
// at the latest when the device goes. Deleting it earlier unregisters it.
class TDirectSoundBuffer {
 public:
  TDirectSoundBuffer(TDirectSound& device, const DSBUFFERDESC& description);
  ~TDirectSoundBuffer();
  TDirectSoundBuffer(const TDirectSoundBuffer&) = delete;
  TDirectSoundBuffer& operator=(const TDirectSoundBuffer&) = delete;

  TDirectSound& Device() { return device_; }
  SoundBuffer& Interface() { return *buffer_; }

  std::uint32_t GetCurrentPosition();
  void SetCurrentPosition(std::uint32_t position);
  // Bytes played since the play position was last set, however often the buffer looped.
  std::uint64_t GetPlayedBytes();
  std::int32_t GetVolume();
  void SetVolume(std::int32_t volume);
  void SetPan(std::int32_t pan);
  std::uint32_t GetFrequency();
  void SetFrequency(std::uint32_t frequency);
  void SetEq(const DeckEqSettings& settings);
  // See SoundBuffer::SetGain, DelayStart and Nudge.
  void SetGain(float gain);
  void DelayStart(std::uint64_t frames);
  void Nudge(std::uint32_t frequency, std::uint64_t frames);
  void Lock(std::uint32_t offset, std::uint32_t bytes, void*& first, std::uint32_t& firstLength,
            void*& second, std::uint32_t& secondLength, std::uint32_t flags);
  void Unlock(void* first, std::uint32_t firstLength, void* second, std::uint32_t secondLength);
  void Play(std::uint32_t flags);
  void Stop();
  // See SoundBuffer::SetStreaming.
  void SetStreaming(bool streaming);

 private:
  TDirectSound& device_;
  std::unique_ptr<SoundBuffer> buffer_;
};

}  // namespace turnova
