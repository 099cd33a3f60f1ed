#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "recording/stream_server.h"

namespace turnova::test {

// What a server double was sent and asked, kept by the test after the broadcaster owns it.
struct ServerLog {
  bool up = true;
  // Sending runs out of memory, as anything on the broadcaster's thread may fail.
  bool outOfMemory = false;
  // When each try to connect was made, on the test's clock.
  std::vector<std::uint32_t> tries;
  // The bytes of each connection's stream.
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<std::string> titles;
  // When each title came.
  std::vector<std::uint32_t> titledAt;
};

// A server that takes a stream while `log->up` holds, and refuses or drops it while not.
class ServerDouble : public StreamServer {
 public:
  ServerDouble(std::shared_ptr<ServerLog> log, const Clock& clock) : log_(log), clock_(clock) {}
  std::optional<std::string> Open() override {
    log_->tries.push_back(clock_.tickCount());
    if (!log_->up) return "Connection refused";
    log_->streams.emplace_back();
    open_ = true;
    return std::nullopt;
  }
  bool Send(const std::uint8_t* bytes, std::size_t count) override {
    if (log_->outOfMemory) throw std::bad_alloc();
    if (!open_ || !log_->up) return false;
    log_->streams.back().insert(log_->streams.back().end(), bytes, bytes + count);
    return true;
  }
  // A title counts only for a stream the server has begun to receive.
  void SetTitle(const std::string& title) override {
    if (!open_ || log_->streams.back().empty()) return;
    log_->titles.push_back(title);
    log_->titledAt.push_back(clock_.tickCount());
  }
  void Close() override { open_ = false; }
  std::string Error() const override { return "Socket error"; }

 private:
  std::shared_ptr<ServerLog> log_;
  const Clock& clock_;
  bool open_ = false;
};

}  // namespace turnova::test
