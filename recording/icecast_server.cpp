#include <shout/shout.h>

#include <csignal>
#include <mutex>

#include "recording/sndfile_encoding.h"
#include "recording/stream_server.h"

namespace turnova {
namespace {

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
    if (shout_set_host(shout_, address_.host.c_str()) != SHOUTERR_SUCCESS ||
        shout_set_port(shout_, address_.port) != SHOUTERR_SUCCESS ||
        shout_set_user(shout_, address_.user.c_str()) != SHOUTERR_SUCCESS ||
        shout_set_password(shout_, address_.password.c_str()) != SHOUTERR_SUCCESS ||
        shout_set_mount(shout_, address_.mount.c_str()) != SHOUTERR_SUCCESS ||
        shout_set_protocol(shout_, SHOUT_PROTOCOL_HTTP) != SHOUTERR_SUCCESS ||
        shout_set_content_format(shout_, mp3 ? SHOUT_FORMAT_MP3 : SHOUT_FORMAT_OGG,
                                 SHOUT_USAGE_AUDIO, nullptr) != SHOUTERR_SUCCESS ||
        shout_set_meta(shout_, SHOUT_META_NAME, "Sorvelo Turnova") != SHOUTERR_SUCCESS ||
        shout_open(shout_) != SHOUTERR_SUCCESS) {
      error_ = shout_get_error(shout_);
      Close();
      return error_;
    }
    return std::nullopt;
  }

  bool Send(const std::uint8_t* bytes, std::size_t count) override {
    if (shout_ == nullptr) return false;
    if (shout_send(shout_, bytes, count) == SHOUTERR_SUCCESS) return true;
    error_ = shout_get_error(shout_);
    return false;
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
  const BroadcastAddress address_;
  shout_t* shout_ = nullptr;
  std::string error_;
};

}  // namespace

std::unique_ptr<StreamServer> CreateIcecastServer(const BroadcastAddress& address) {
  return std::make_unique<IcecastServer>(address);
}

}  // namespace turnova
