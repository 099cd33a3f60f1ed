#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "recording/broadcast_address.h"

namespace turnova {

// A connection to the server a stream goes to, opened again after it is lost.
class StreamServer {
 public:
  virtual ~StreamServer() = default;
  // Connects; why it could not, or nothing.
  virtual std::optional<std::string> Open() = 0;
  // Sends the stream's next bytes; false (and Error()) when the connection is lost.
  virtual bool Send(const std::uint8_t* bytes, std::size_t count) = 0;
  // Names what the stream plays now; the listeners' players show it.
  virtual void SetTitle(const std::string& title) = 0;
  virtual void Close() = 0;
  virtual std::string Error() const = 0;
};

// An Icecast server, through libshout.
std::unique_ptr<StreamServer> CreateIcecastServer(const BroadcastAddress& address);

}  // namespace turnova
