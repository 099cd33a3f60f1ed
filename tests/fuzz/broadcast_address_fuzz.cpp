// Fuzz target of the broadcast address: any bytes read as an address given on the command line,
// and, split at NUL bytes, as the broadcast dialog's fields.
//
// What must hold: an address read or composed writes back to a text that reads as the same
// address; no part of it holds a control character; the masked text never holds the password;
// and masking an address that could not be read never fails.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "recording/broadcast_address.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool HasControlCharacter(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void RequireSound(const turnova::BroadcastAddress& address) {
  for (const std::string* part :
       {&address.user, &address.password, &address.host, &address.mount}) {
    Require(!HasControlCharacter(*part));
  }
  Require(!address.password.empty() && !address.host.empty());
  Require(!address.mount.empty() && address.mount.front() == '/');
  Require(address.port != 0 && address.format != 0);

  std::string error;
  const auto read = turnova::ParseBroadcastAddress(address.Url(), nullptr, error);
  Require(read.has_value());
  Require(read->user == address.user && read->password == address.password &&
          read->host == address.host && read->port == address.port &&
          read->mount == address.mount && read->format == address.format);

  const auto masked = turnova::ParseBroadcastAddress(address.Masked(), nullptr, error);
  Require(masked.has_value() && masked->password == "***" && masked->host == address.host &&
          masked->mount == address.mount);
}

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == '\0' && fields.size() < 5) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  fields.resize(5);
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;

  if (const auto address = turnova::ParseBroadcastAddress(text, nullptr, error)) {
    RequireSound(*address);
  } else {
    Require(!error.empty());
  }
  turnova::MaskBroadcastPassword(text);

  // host, port, mount, user, password; the port's field read as the spin box would hold it.
  const std::vector<std::string> fields = Fields(text);
  int port = 0;
  for (const char c : fields[1].substr(0, 6))
    port = port * 10 + (static_cast<unsigned char>(c) % 10);
  if (const auto address = turnova::ComposeBroadcastAddress(fields[0], port, fields[2], fields[3],
                                                            fields[4], "from-env", error)) {
    RequireSound(*address);
  }
  return 0;
}
