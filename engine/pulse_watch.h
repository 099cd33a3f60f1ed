#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace turnova {

// Where the sound server plays this program's streams. PortAudio reaches the server through
// ALSA's pulse plugin, which never fails when the server moves a stream: when a sink goes away
// the server moves its streams to another one, and they play on there (the headphones in the
// room, or the room in the headphones). The watch keeps each stream on the sink it started on:
// one the server moves elsewhere is ended on the server at once and marked, and a device whose
// sink has gone starts no stream until that sink is back. Without a server (plain ALSA, or while
// the server is away) it watches nothing and refuses nothing.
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
  // one new stream and takes its sink as the device's. `moved` is set, from the watch's own
  // thread, once the server has moved it and it has been ended. Nothing when no single new
  // stream is found.
  std::optional<std::uint32_t> Watch(const std::string& device, const Streams& before,
                                     std::atomic<bool>& moved);
  void Forget(std::uint32_t stream);

 private:
  struct Watched {
    std::uint32_t sink;
    std::atomic<bool>* moved;
  };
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
  std::map<std::uint32_t, Watched> watched_;
  // Main thread only: the sink each device last started a stream on, by name.
  std::map<std::string, std::string> homes_;
};

}  // namespace turnova
