#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/sound_backend.h"
#include "engine/stream_home.h"
#include "platform/virtual_scheduler.h"

namespace turnova {

// A sound system in virtual time, for tests and offline rendering: a chosen list of devices
// (none at all, too), and streams that pull the mix as the scheduler moves time and keep
// everything they were given.
class VirtualSoundBackend : public SoundBackend {
 public:
  // What one stream played, in the format it was opened with.
  struct Recording {
    std::optional<std::string> device;
    WAVEFORMATEX format{};
    // When the stream started, in the scheduler's time.
    std::uint64_t startMs = 0;
    // Frames of the stream handed over by DrainRecordings before `bytes` begins.
    std::uint64_t drainedFrames = 0;
    std::vector<std::uint8_t> bytes;
  };

  // `linked` false stands for a sound system that failed to start.
  VirtualSoundBackend(VirtualScheduler& scheduler, std::vector<SoundDeviceInfo> devices,
                      bool linked = true);
  // A backend with the default device only.
  explicit VirtualSoundBackend(VirtualScheduler& scheduler);

  bool Linked() const override { return linked_; }
  HRESULT EnumerateDevices(std::vector<SoundDeviceInfo>& devices) override;
  HRESULT CheckDevice(const std::optional<std::string>& id) override;
  HRESULT ProbeDevice(const std::optional<std::string>& id, const WAVEFORMATEX& format) override;
  HRESULT StartStream(const std::optional<std::string>& id, const WAVEFORMATEX& format,
                      SoftwareMixer& mixer, std::unique_ptr<SoundStream>& stream) override;

  // One recording per stream ever started, in start order.
  const std::deque<Recording>& Recordings() const { return recordings_; }
  std::size_t RunningStreams() const { return running_; }
  // For the next `ms` of virtual time the device takes no sound, as a real one does while it
  // starts up or after an underrun; the cursors of its buffers stand still meanwhile.
  void Stall(std::uint64_t ms);
  // The same for one stream only (its index in Recordings()), as a stream whose sound server
  // answers it slowly while the others play on.
  void StallStream(std::size_t stream, std::uint64_t ms);
  // Streams started from now on take no sound for their first `ms`, as on a sound server that
  // answers slowly; 0 starts them at once again.
  void StallStarts(std::uint64_t ms) { startStallMs_ = ms; }
  // Streams started from now on render in periods of `periodMs`, each as it begins, so the
  // cursors run up to one period ahead of the clock, as a device with a large buffer does. The
  // first period boundary comes `phaseMs` (below `periodMs`) after the stream starts. 0 renders
  // exactly as time passes.
  void RenderAhead(std::uint32_t periodMs, std::uint32_t phaseMs = 0);
  // From now on (`silent` true) streams play without sound: their buffers move on as the device
  // would play them, but nothing is mixed or kept. For simulating hours of playing.
  void SetSilent(bool silent) { silent_ = silent; }
  // The sound system goes away, as a sound server that is stopped does: every stream running
  // now stops taking sound for good and reports `reason`, and no stream starts until Revive.
  void Kill(const std::string& reason);
  void Revive() { lost_ = false; }
  // One device goes away, as a USB card pulled out does: its running streams stop for good and
  // report `reason`, and no stream starts on it until it is plugged in again. It stays listed.
  void Unplug(const std::optional<std::string>& id, const std::string& reason);
  // One device's place on the sound server goes away, as a sink removed from a server does: the
  // server moves the device's running streams onto device `to`, where what they play is heard
  // in `to`'s latest running stream (summed into its recording) unless the stream's home stops
  // it; and no stream starts on `from` that its home refuses. Plug brings the place back.
  void Move(const std::optional<std::string>& from, const std::optional<std::string>& to);
  void Plug(const std::optional<std::string>& id) {
    unplugged_.erase(id);
    gone_.erase(id);
  }
  // Hands each recording that holds sound to `take`, then forgets that sound, so hours of it
  // need no more memory than what was played between two calls.
  void DrainRecordings(const std::function<void(const Recording&)>& take);
  // Writes the latest stream's recording as a WAV file; throws std::runtime_error on failure.
  void WriteWav(const std::string& path) const;

 private:
  class Stream;

  VirtualScheduler& scheduler_;
  std::vector<SoundDeviceInfo> devices_;
  bool linked_;
  std::deque<Recording> recordings_;
  std::size_t running_ = 0;
  std::uint64_t stalledUntilMs_ = 0;
  std::uint64_t startStallMs_ = 0;
  // Until when each stream, by its index, takes no sound of its own.
  std::vector<std::uint64_t> streamStalledUntilMs_;
  std::uint32_t periodMs_ = 0;
  std::uint32_t phaseMs_ = 0;
  bool silent_ = false;
  bool lost_ = false;
  std::set<std::optional<std::string>> unplugged_;
  // Devices whose place Move took away, and the place each device last started a stream on.
  std::set<std::optional<std::string>> gone_;
  DeviceHomes homes_;
  // The running streams, in start order.
  std::vector<Stream*> streams_;
  // The latest running stream started on the device and played there.
  Stream* LatestOn(const std::optional<std::string>& id);
  // A device's place: its position in the list.
  std::uint32_t PlaceOf(const std::optional<std::string>& id) const;
  // Each time the sound system (no device named) or one device went away, and why; a stream
  // started before a loss of its device is dead.
  struct Loss {
    bool everyDevice;
    std::optional<std::string> device;
    std::string reason;
  };
  std::vector<Loss> losses_;
};

}  // namespace turnova
