#include "recording/broadcast_address.h"

#include <algorithm>
#include <cctype>

#include "recording/sndfile_encoding.h"

namespace turnova {
namespace {

constexpr char kScheme[] = "icecast://";
constexpr char kMask[] = "***";

// Where the login ends in an address's text after the scheme: its last "@" before the path, or
// npos.
std::size_t LoginEnd(const std::string& rest) { return rest.rfind('@', rest.find('/')); }

std::optional<std::string> PercentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      return std::nullopt;
    }
    decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return decoded;
}

std::optional<std::uint16_t> PortNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const int port = std::stoi(text);
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

// Why `url` is not an address, or nothing when it is one, read into `address`.
std::optional<std::string> Problem(const std::string& url, BroadcastAddress& address,
                                   const char* environmentPassword) {
  if (url.rfind(kScheme, 0) != 0) return "o endereço começa com icecast://";
  const std::string rest = url.substr(sizeof kScheme - 1);
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos) return "falta o ponto de montagem (/nome.ogg ou /nome.mp3)";
  const std::size_t at = LoginEnd(rest);
  const std::string login = at == std::string::npos ? "" : rest.substr(0, at);
  const std::string server = rest.substr(at == std::string::npos ? 0 : at + 1,
                                         slash - (at == std::string::npos ? 0 : at + 1));
  address.mount = rest.substr(slash);

  const std::size_t colon = login.find(':');
  const auto user = PercentDecoded(login.substr(0, colon));
  const auto password = PercentDecoded(colon == std::string::npos ? "" : login.substr(colon + 1));
  if (!user || !password) return "o usuário ou a senha tem um escape % incompleto";
  address.user = user->empty() ? "source" : *user;
  address.password = *password;
  if (address.password.empty() && environmentPassword != nullptr) {
    address.password = environmentPassword;
  }
  if (address.password.empty()) {
    return std::string("falta a senha (no endereço ou na variável ") + kBroadcastPasswordVariable +
           ")";
  }

  std::size_t portColon = server.rfind(':');
  if (!server.empty() && server.front() == '[') {
    const std::size_t close = server.find(']');
    if (close == std::string::npos) return "falta o ] do endereço IPv6";
    address.host = server.substr(1, close - 1);
    portColon =
        close + 1 < server.size() && server[close + 1] == ':' ? close + 1 : std::string::npos;
    if (portColon == std::string::npos && close + 1 != server.size()) return "servidor inválido";
  } else {
    address.host = server.substr(0, portColon);
  }
  if (address.host.empty()) return "falta o servidor";
  if (portColon != std::string::npos) {
    const auto port = PortNumber(server.substr(portColon + 1));
    if (!port) return "a porta deve ser um número de 1 a 65535";
    address.port = *port;
  }

  if (address.mount.find_first_of(" ?#\t") != std::string::npos) {
    return "o ponto de montagem não pode ter espaços, ? nem #";
  }
  const std::string name = address.mount.substr(address.mount.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".ogg" && extension != ".mp3") {
    return "o ponto de montagem deve terminar em .ogg (Ogg Vorbis) ou .mp3 (MP3)";
  }
  if (dot == 0) return "falta o nome do ponto de montagem";
  address.format = SndfileFormatFor(extension);
  return std::nullopt;
}

std::string PercentEncoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      encoded += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return encoded;
}

std::string Written(const BroadcastAddress& address, const std::string& password) {
  const bool bracketed = address.host.find(':') != std::string::npos;
  return kScheme + PercentEncoded(address.user) + ":" + password + "@" +
         (bracketed ? "[" + address.host + "]" : address.host) + ":" +
         std::to_string(address.port) + address.mount;
}

}  // namespace

std::string BroadcastAddress::Masked() const { return Written(*this, kMask); }

std::string BroadcastAddress::Url() const { return Written(*this, PercentEncoded(password)); }

std::string MaskBroadcastPassword(const std::string& url) {
  // Whatever the scheme: an address mistyped as http:// still keeps its password.
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::string rest = url.substr(start);
  const std::size_t at = LoginEnd(rest);
  if (at == std::string::npos) return url;
  const std::size_t colon = rest.find(':');
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, start + colon + 1) + kMask + rest.substr(at);
}

std::optional<BroadcastAddress> ParseBroadcastAddress(const std::string& url,
                                                      const char* environmentPassword,
                                                      std::string& error) {
  BroadcastAddress address;
  if (const auto problem = Problem(url, address, environmentPassword)) {
    error = "Endereço de transmissão inválido (" + MaskBroadcastPassword(url) + "): " + *problem +
            ". Use icecast://USUÁRIO:SENHA@SERVIDOR:PORTA/PONTO.ogg ou .mp3.";
    return std::nullopt;
  }
  return address;
}

}  // namespace turnova
