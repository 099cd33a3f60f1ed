#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/master_tap.h"
#include "platform/clock.h"
#include "recording/pump_thread.h"
#include "recording/stream_encoder.h"
#include "recording/stream_server.h"
#include "recording/tap_reader.h"

namespace turnova {

// Streams the master output to a server on a thread of its own, encoding it there; the sound
// never waits for the network. A server that goes away makes the stream "down" (a state the
// window reads, not a message per try); the broadcaster drops what plays meanwhile and tries
// again after 1, 2, 4, ... up to 10 seconds until the server is back, then streams on, as a new
// stream with its own headers and the last title.
class Broadcaster {
 public:
  enum class State { kConnecting, kOnAir, kDown };

  // `format` and `quality` as StreamEncoder takes them; `clock` times the tries.
  Broadcaster(MasterTap& tap, std::unique_ptr<StreamServer> server, int format, int quality,
              std::uint32_t rate, const Clock& clock);
  ~Broadcaster();
  Broadcaster(const Broadcaster&) = delete;
  Broadcaster& operator=(const Broadcaster&) = delete;

  // Starts listening to the tap and the thread that streams what it hears.
  void Start();
  // Only listens: a test that drives virtual time pumps by hand.
  void Listen() { reader_.Listen(true); }
  // One pass of the writer: what the tap holds goes to the server, or a try to reach it again
  // when one is due. The thread calls it; a test that drives virtual time calls it itself.
  void Pump();
  // Ends the stream and stops listening.
  void Stop();

  // Any thread: the title of what plays now; the server gets it as soon as it can.
  void SetTitle(const std::string& title);

  State CurrentState() const { return state_.load(); }
  // While the stream is down: what the last try to reach the server said.
  std::string DownReason() const;
  // Seconds of sound the server has taken since the broadcast started.
  double SentSeconds() const;
  // Why the broadcast stopped by itself (something on its thread failed), or nothing; the
  // window then ends it with this one message.
  std::optional<std::string> Failure() const;
  bool Failed() const { return failed_.load(); }

 private:
  bool Connect();
  // Encodes the frames taken and sends them.
  void Send();
  void Fail(const std::string& reason);
  void Lose(const std::string& reason);
  void SendTitleIfNew();

  std::unique_ptr<StreamServer> server_;
  const int format_;
  const int quality_;
  const Clock& clock_;
  TapReader reader_;
  std::unique_ptr<StreamEncoder> encoder_;
  std::vector<std::int16_t> frames_;
  std::vector<std::uint8_t> bytes_;
  std::atomic<State> state_{State::kConnecting};
  std::atomic<std::uint64_t> sent_{0};
  // Frames sent since the connection was made.
  std::uint64_t sentOnConnection_ = 0;
  // Failed or lost connections in a row, and when the next try is due.
  std::uint32_t failures_ = 0;
  std::uint32_t retryAt_ = 0;
  std::string sentTitle_;
  bool stopped_ = false;

  mutable std::mutex mutex_;
  std::string title_;
  std::string downReason_;
  std::atomic<bool> failed_{false};
  std::string failure_;
  PumpThread pumpThread_;
};

}  // namespace turnova
