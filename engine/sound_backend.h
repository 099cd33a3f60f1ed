#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dsound.h"

namespace turnova {

class SoftwareMixer;

// One output device as a backend lists it. The system's default device has no identifier.
struct SoundDeviceInfo {
  std::optional<std::string> id;
  std::string description;
  std::string module;
  // The name the system's sound layer (ALSA) knows the device by, so that another player (the
  // clip player) reaches the same device; empty for the system's default device.
  std::string systemName = {};
};

// A running output stream; it pulls frames from its mixer until it is destroyed, or until the
// device or the sound server behind it goes away.
class SoundStream {
 public:
  virtual ~SoundStream() = default;
  // Why the stream no longer plays, as the console tells the user (in Portuguese, lower case,
  // without a full stop); nothing while it plays. Asked on the main thread; a stream that failed
  // never plays again.
  virtual std::optional<std::string> Failure() = 0;
  // How often the device ran dry since the stream started: it asked for sound that came too
  // late (an underflow it reported, or a callback later than its buffer lasts).
  virtual std::uint64_t Underruns() const = 0;
};

// Where mixed sound goes: the real sound system in the program, virtual time in tests.
class SoundBackend {
 public:
  virtual ~SoundBackend() = default;

  // Whether the backend's one-time start at program start succeeded. Without it no device can
  // be created.
  virtual bool Linked() const = 0;
  // Appends the output devices, the default device (without identifier) first.
  virtual HRESULT EnumerateDevices(std::vector<SoundDeviceInfo>& devices) = 0;
  // DS_OK when a device with this identifier (none: the default device) exists.
  virtual HRESULT CheckDevice(const std::optional<std::string>& id) = 0;
  // DS_OK when a stream in `format` would start on the device now (it is plugged in and its
  // sound server answers), found without starting one.
  virtual HRESULT ProbeDevice(const std::optional<std::string>& id, const WAVEFORMATEX& format) = 0;
  // Opens and starts a stream on the device in `format`; the mixer must render that format.
  virtual HRESULT StartStream(const std::optional<std::string>& id, const WAVEFORMATEX& format,
                              SoftwareMixer& mixer, std::unique_ptr<SoundStream>& stream) = 0;
};

}  // namespace turnova
