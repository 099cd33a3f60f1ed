#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace turnova {

// Where the set is streamed: a mount on an Icecast server, and the source's login.
struct BroadcastAddress {
  std::string user;
  std::string password;
  std::string host;
  std::uint16_t port = 8000;
  // With its leading "/"; ".ogg" streams Ogg Vorbis, ".mp3" MP3.
  std::string mount;
  // libsndfile's format of the stream, by the mount's extension.
  int format = 0;

  // The address as messages show it: the password masked.
  std::string Masked() const;
  // The address as ParseBroadcastAddress reads it back, %-escaped where the text needs it.
  std::string Url() const;
};

// The environment variable that gives the password when the address leaves it out, so that it
// need not stand on a command line others can read.
inline constexpr char kBroadcastPasswordVariable[] = "TURNOVA_BROADCAST_PASSWORD";

// Reads `icecast://USER:PASSWORD@HOST:PORT/MOUNT`. USER may be left out (Icecast's "source"
// then) and so may PORT (8000); PASSWORD comes from `environmentPassword` (the variable's value,
// null when unset) when the address leaves it out. The login ends at the last "@" before the
// host, so a password may hold "@" and "/" as they are; every part may hold %-escapes. Nothing,
// and `error` set to a message that shows the address with its password masked, when the
// address is not one.
std::optional<BroadcastAddress> ParseBroadcastAddress(const std::string& url,
                                                      const char* environmentPassword,
                                                      std::string& error);

// The address of the broadcast dialog's fields, taken as typed, without escapes: the host may
// stand in brackets ("[::1]") and the mount without its leading "/" ("live.ogg"); the same
// defaults as ParseBroadcastAddress. Nothing, and `error` set, when a field cannot be part of an
// address: among others, no field may hold a control character (a line break would reach the
// server's request).
std::optional<BroadcastAddress> ComposeBroadcastAddress(
    const std::string& host, int port, const std::string& mount, const std::string& user,
    const std::string& password, const char* environmentPassword, std::string& error);

// `url` with whatever stands where its password would be masked: for messages about addresses
// that could not be read.
std::string MaskBroadcastPassword(const std::string& url);

}  // namespace turnova
