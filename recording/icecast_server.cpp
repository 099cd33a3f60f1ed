#include <shout/shout.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "recording/sndfile_encoding.h"
#include "recording/stream_server.h"

namespace turnova {
namespace {

// How long a connection may take to be made: a host that never answers must not hold the
// writer, and so the end of the broadcast, for the minutes TCP would wait.
constexpr auto kConnectTimeout = std::chrono::seconds(3);
constexpr auto kConnectPoll = std::chrono::milliseconds(20);
// What may wait unsent for a server that takes the stream too slowly, about ten seconds at 192
// kbit/s; more and the connection counts as lost.
constexpr ssize_t kMostQueued = 256 * 1024;

class IcecastServer : public StreamServer {
 public:
  explicit IcecastServer(const BroadcastAddress& address) : address_(address) {
    static std::once_flag initialized;
    std::call_once(initialized, [] {
      shout_init();
      // A server that goes away mid-send must fail the send (and be tried again), not end the
      // program with SIGPIPE.
      std::signal(SIGPIPE, SIG_IGN);
    });
  }
  ~IcecastServer() override { Close(); }

  std::optional<std::string> Open() override {
    Close();
    shout_ = shout_new();
    if (shout_ == nullptr) return "sem memória";
    const bool mp3 = (address_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    const bool configured =
        shout_set_host(shout_, address_.host.c_str()) == SHOUTERR_SUCCESS &&
        shout_set_port(shout_, address_.port) == SHOUTERR_SUCCESS &&
        shout_set_user(shout_, address_.user.c_str()) == SHOUTERR_SUCCESS &&
        shout_set_password(shout_, address_.password.c_str()) == SHOUTERR_SUCCESS &&
        shout_set_mount(shout_, address_.mount.c_str()) == SHOUTERR_SUCCESS &&
        shout_set_protocol(shout_, SHOUT_PROTOCOL_HTTP) == SHOUTERR_SUCCESS &&
        shout_set_content_format(shout_, mp3 ? SHOUT_FORMAT_MP3 : SHOUT_FORMAT_OGG,
                                 SHOUT_USAGE_AUDIO, nullptr) == SHOUTERR_SUCCESS &&
        shout_set_meta(shout_, SHOUT_META_NAME, "Sorvelo Turnova") == SHOUTERR_SUCCESS &&
        shout_set_nonblocking(shout_, SHOUT_BLOCKING_NONE) == SHOUTERR_SUCCESS;
    if (!configured) error_ = shout_get_error(shout_);
    if (!configured || !Connected()) {
      Close();
      return error_;
    }
    return std::nullopt;
  }

  bool Send(const std::uint8_t* bytes, std::size_t count) override {
    if (shout_ == nullptr) return false;
    // Without blocking, what the socket does not take waits in libshout's queue and goes with
    // the next send.
    if (const int result = shout_send(shout_, bytes, count); result != SHOUTERR_SUCCESS) {
      error_ =
          result == SHOUTERR_SOCKET ? "a conexão com o servidor caiu" : shout_get_error(shout_);
      return false;
    }
    if (shout_queuelen(shout_) > kMostQueued) {
      error_ = "o servidor não recebe a transmissão a tempo";
      return false;
    }
    return true;
  }

  void SetTitle(const std::string& title) override {
    if (shout_ == nullptr) return;
    shout_metadata_t* metadata = shout_metadata_new();
    if (metadata == nullptr) return;
    // A title the server does not take leaves the stream as it is.
    if (shout_metadata_add(metadata, "song", title.c_str()) == SHOUTERR_SUCCESS) {
      [[maybe_unused]] const int taken = shout_set_metadata_utf8(shout_, metadata);
    }
    shout_metadata_free(metadata);
  }

  void Close() override {
    if (shout_ == nullptr) return;
    shout_close(shout_);
    shout_free(shout_);
    shout_ = nullptr;
  }

  std::string Error() const override { return error_; }

 private:
  // Opens the connection and waits for it, kConnectTimeout at most.
  bool Connected() {
    int result = shout_open(shout_);
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    while (result == SHOUTERR_BUSY && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kConnectPoll);
      result = shout_get_connected(shout_);
    }
    switch (result) {
      case SHOUTERR_SUCCESS:
      case SHOUTERR_CONNECTED:
        return true;
      case SHOUTERR_BUSY:
        error_ = "o servidor não respondeu";
        break;
      case SHOUTERR_NOCONNECT:
      case SHOUTERR_SOCKET:
        error_ = "não foi possível conectar ao servidor";
        break;
      case SHOUTERR_NOLOGIN:
        error_ = "o servidor recusou o usuário, a senha ou o ponto de montagem";
        break;
      default:
        error_ = shout_get_error(shout_);
    }
    return false;
  }

  const BroadcastAddress address_;
  shout_t* shout_ = nullptr;
  std::string error_;
};

}  // namespace

std::unique_ptr<StreamServer> CreateIcecastServer(const BroadcastAddress& address) {
  return std::make_unique<IcecastServer>(address);
}

}  // namespace turnova
