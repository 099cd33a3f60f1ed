#include "recording/broadcaster.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

#include "recording/reconnect_schedule.h"

namespace turnova {

namespace {

// How often the thread takes what the tap holds: well inside what its rings keep, and short
// against the server's own buffer.
constexpr std::chrono::milliseconds kPumpInterval{100};

}  // namespace

Broadcaster::Broadcaster(MasterTap& tap, std::unique_ptr<StreamServer> server, int format,
                         int quality, std::uint32_t rate, const Clock& clock)
    : server_(std::move(server)),
      format_(format),
      quality_(quality),
      clock_(clock),
      reader_(tap, MasterTap::kBroadcaster, rate),
      retryAt_(clock.tickCount()) {}

Broadcaster::~Broadcaster() { Stop(); }

void Broadcaster::Start() {
  Listen();
  pumpThread_.Start(kPumpInterval, [this] { Pump(); });
}

void Broadcaster::Pump() {
  if (failed_) return;
  // What goes wrong on the writer's thread ends this broadcast, never the program.
  try {
    const std::uint64_t until = reader_.Read();
    // A second at a time: a long silence needs no more memory than one second of it.
    do {
      reader_.Sum().TakeUntil(std::min(until, reader_.Sum().Taken() + reader_.Rate()), frames_);
      // While the server is away, what plays is dropped: a stream is live or nothing.
      if (encoder_ == nullptr && !Connect()) continue;
      Send();
    } while (reader_.Sum().Taken() < until);
  } catch (const std::bad_alloc&) {
    Fail("faltou memória");
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}

void Broadcaster::Fail(const std::string& reason) {
  failed_ = true;
  reader_.Listen(false);
  std::lock_guard lock(mutex_);
  failure_ = "A transmissão parou: " + reason + ".";
}

std::optional<std::string> Broadcaster::Failure() const {
  std::lock_guard lock(mutex_);
  if (failure_.empty()) return std::nullopt;
  return failure_;
}

void Broadcaster::Send() {
  const std::uint64_t frames = frames_.size() / 2;
  if (!encoder_->Encode(frames_.data(), frames, bytes_)) {
    Lose("o codificador falhou");
    return;
  }
  if (!bytes_.empty() && !server_->Send(bytes_.data(), bytes_.size())) {
    Lose(server_->Error());
    return;
  }
  sent_ += frames;
  sentOnConnection_ += frames;
  // A server takes a title only for a stream whose beginning it has read: Icecast drops one
  // that comes with the stream's first bytes. A second of sound is well past that.
  if (sentOnConnection_ >= reader_.Rate()) SendTitleIfNew();
}

bool Broadcaster::Connect() {
  if (tick_difference(clock_.tickCount(), retryAt_) < 0) return false;
  if (const std::optional<std::string> error = server_->Open()) {
    Lose(*error);
    return false;
  }
  std::string error;
  encoder_ = StreamEncoder::Create(format_, reader_.Rate(), quality_, error);
  if (encoder_ == nullptr) {
    Lose(error);
    return false;
  }
  failures_ = 0;
  sentOnConnection_ = 0;
  // A new connection is a new stream: its title is told again.
  sentTitle_.clear();
  state_ = State::kOnAir;
  return true;
}

void Broadcaster::Lose(const std::string& reason) {
  server_->Close();
  encoder_ = nullptr;
  retryAt_ = clock_.tickCount() + ReconnectDelayMs(++failures_);
  {
    std::lock_guard lock(mutex_);
    downReason_ = reason;
  }
  state_ = State::kDown;
}

void Broadcaster::SendTitleIfNew() {
  std::string title;
  {
    std::lock_guard lock(mutex_);
    title = title_;
  }
  if (title.empty() || title == sentTitle_) return;
  server_->SetTitle(title);
  sentTitle_ = title;
}

void Broadcaster::SetTitle(const std::string& title) {
  std::lock_guard lock(mutex_);
  title_ = title;
}

void Broadcaster::Stop() {
  if (std::exchange(stopped_, true)) return;
  pumpThread_.Stop();
  reader_.Listen(false);
  // After a failure on the thread the encoder's state is not to be trusted: the stream just ends.
  if (encoder_ != nullptr && !failed_) {
    encoder_->Finish(bytes_);
    if (!bytes_.empty()) server_->Send(bytes_.data(), bytes_.size());
    encoder_ = nullptr;
  }
  server_->Close();
}

std::string Broadcaster::DownReason() const {
  std::lock_guard lock(mutex_);
  return downReason_;
}

double Broadcaster::SentSeconds() const {
  return static_cast<double>(sent_.load()) / reader_.Rate();
}

}  // namespace turnova
