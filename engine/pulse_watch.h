#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/stream_home.h"

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace turnova {

// Where the sound server plays this program's streams. PortAudio reaches the server through
// ALSA's pulse plugin, which never fails when the server moves a stream: when a sink goes away
// the server moves its streams to another one, and they play on there. The watch tells each
// stream's home where the server plays it: one the server moves elsewhere is ended on the
// server at once, and a device whose sink has gone starts no stream until that sink is back.
// Without a server (plain ALSA, or while the server is away) it watches nothing and refuses
// nothing.
class PulseWatch {
 public:
  PulseWatch();
  ~PulseWatch();
  PulseWatch(const PulseWatch&) = delete;
  PulseWatch& operator=(const PulseWatch&) = delete;

  // This process's streams on the server now, each with the sink it plays on.
  using Streams = std::map<std::uint32_t, std::uint32_t>;
  Streams OurStreams();
  // Whether a stream of `device` (a backend's device name; empty for the default device) may
  // start now: false while the sink that device last played on is gone.
  bool SinkPresent(const std::string& device);
  // Just after a stream of `device` started, given OurStreams() from just before: watches the
  // one new stream and takes its sink as the device's and as `home`'s place; `home` is told,
  // from the watch's own thread, each place the server moves it to, and ended there once moved.
  // Nothing when no single new stream is found.
  std::optional<std::uint32_t> Watch(const std::string& device, const Streams& before,
                                     StreamHome& home);
  void Forget(std::uint32_t stream);

 private:
  // The server's callbacks, on the watch's thread.
  friend struct PulseCallbacks;
  // Holding the loop's lock: connects to the server unless connected already (again after the
  // server went away); false without a server.
  bool Connect();
  // Waits, holding the loop's lock, for the server's answer to `operation`.
  void Wait(pa_operation* operation);
  std::optional<std::string> SinkName(std::uint32_t sink);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  // Guarded by the loop's lock.
  std::map<std::uint32_t, StreamHome*> watched_;
  // Main thread only: the sink each device last started a stream on, by name.
  DeviceHomes homes_;
};

}  // namespace turnova
