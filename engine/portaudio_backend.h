#pragma once

#include <memory>

#include "engine/sound_backend.h"

namespace turnova {

class PulseWatch;

// The sound system through PortAudio. Construct it once at program start (that starts
// PortAudio) and destroy it at the end; a failed start leaves the backend unlinked. Behind a
// sound server, each stream is kept on the server's sink it started on (see PulseWatch): one
// the server moves away is heard no more and fails, and its device starts again only once that
// sink is back.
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
  std::unique_ptr<PulseWatch> pulse_;
};

}  // namespace turnova
