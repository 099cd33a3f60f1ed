#pragma once

#include "engine/sound_backend.h"

namespace turnova {

// The sound system through PortAudio. Construct it once at program start (that starts
// PortAudio) and destroy it at the end; a failed start leaves the backend unlinked.
class PortAudioBackend : public SoundBackend {
 public:
  PortAudioBackend();
  ~PortAudioBackend() override;
  PortAudioBackend(const PortAudioBackend&) = delete;
  PortAudioBackend& operator=(const PortAudioBackend&) = delete;

  bool Linked() const override { return linked_; }
  HRESULT EnumerateDevices(std::vector<SoundDeviceInfo>& devices) override;
  HRESULT CheckDevice(const std::optional<std::string>& id) override;
  HRESULT ProbeDevice(const std::optional<std::string>& id, const WAVEFORMATEX& format) override;
  HRESULT StartStream(const std::optional<std::string>& id, const WAVEFORMATEX& format,
                      SoftwareMixer& mixer, std::unique_ptr<SoundStream>& stream) override;

 private:
  bool linked_ = false;
};

}  // namespace turnova
