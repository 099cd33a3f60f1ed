#include "recording/broadcast_address.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "recording/sndfile_encoding.h"

namespace turnova {
namespace {

constexpr char kScheme[] = "icecast://";
constexpr char kMask[] = "***";
constexpr char kForm[] = ". Use icecast://USUÁRIO:SENHA@SERVIDOR:PORTA/PONTO.ogg ou .mp3.";

// Where the login ends in an address's text after the scheme: the last "@" that still has a
// "/" after it (the host cannot hold either, the mount begins at the next "/"), or npos.
std::size_t LoginEnd(const std::string& rest) { return rest.rfind('@', rest.rfind('/')); }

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

// `text` with every byte but the unreserved ones and those of `kept` %-escaped.
std::string PercentEncoded(const std::string& text, std::string_view kept = {}) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // ASCII only, whatever the locale says of the other bytes.
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || kept.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      encoded += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return encoded;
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

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// An IPv6 address as a host: hexadecimal groups between colons (an IPv4 tail allowed).
bool IsIpv6Literal(const std::string& host) {
  return std::count(host.begin(), host.end(), ':') >= 2 &&
         std::all_of(host.begin(), host.end(),
                     [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
}

// Why the parts of `address`, without escapes, cannot be an address, or nothing when they can:
// the defaults are then taken and the format set.
std::optional<std::string> PartsProblem(BroadcastAddress& address,
                                        const char* environmentPassword) {
  for (const auto& [part, name] : {std::pair{&address.user, "o usuário"},
                                   {&address.password, "a senha"},
                                   {&address.host, "o servidor"},
                                   {&address.mount, "o ponto de montagem"}}) {
    if (HasControlCharacter(*part)) {
      return std::string(name) + " não pode ter caracteres de controle (como quebras de linha)";
    }
  }
  if (address.user.empty()) address.user = "source";
  if (address.password.empty() && environmentPassword != nullptr) {
    address.password = environmentPassword;
  }
  if (address.password.empty()) {
    return std::string("falta a senha (no endereço ou na variável ") + kBroadcastPasswordVariable +
           ")";
  }

  if (address.host.empty()) return "falta o servidor";
  if (address.host.find_first_of(" /@?#[]") != std::string::npos) {
    return "o servidor não pode ter espaços, /, @, ?, # nem colchetes";
  }
  if (address.host.find(':') != std::string::npos && !IsIpv6Literal(address.host)) {
    return "o servidor só tem \":\" num endereço IPv6; a porta vai à parte";
  }

  if (address.mount.empty() || address.mount.front() != '/') {
    return "falta o ponto de montagem (/nome.ogg ou /nome.mp3)";
  }
  if (address.mount.find_first_of(" ?#") != std::string::npos) {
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

// Why `url` is not an address, or nothing when it is one, read into `address`.
std::optional<std::string> Problem(const std::string& url, BroadcastAddress& address,
                                   const char* environmentPassword) {
  if (url.rfind(kScheme, 0) != 0) return "o endereço começa com icecast://";
  const std::string rest = url.substr(sizeof kScheme - 1);
  const std::size_t at = LoginEnd(rest);
  const std::size_t serverStart = at == std::string::npos ? 0 : at + 1;
  const std::size_t slash = rest.find('/', serverStart);
  if (slash == std::string::npos) return "falta o ponto de montagem (/nome.ogg ou /nome.mp3)";
  const std::string login = at == std::string::npos ? "" : rest.substr(0, at);
  const std::string server = rest.substr(serverStart, slash - serverStart);

  const std::size_t colon = login.find(':');
  const auto user = PercentDecoded(login.substr(0, colon));
  const auto password = PercentDecoded(colon == std::string::npos ? "" : login.substr(colon + 1));
  if (!user || !password) return "o usuário ou a senha tem um escape % incompleto";
  address.user = *user;
  address.password = *password;

  std::size_t portColon = server.rfind(':');
  std::string host;
  if (!server.empty() && server.front() == '[') {
    const std::size_t close = server.find(']');
    if (close == std::string::npos) return "falta o ] do endereço IPv6";
    host = server.substr(1, close - 1);
    portColon =
        close + 1 < server.size() && server[close + 1] == ':' ? close + 1 : std::string::npos;
    if (portColon == std::string::npos && close + 1 != server.size()) return "servidor inválido";
  } else {
    host = server.substr(0, portColon);
  }
  if (portColon != std::string::npos) {
    const auto port = PortNumber(server.substr(portColon + 1));
    if (!port) return "a porta deve ser um número de 1 a 65535";
    address.port = *port;
  }
  const auto decodedHost = PercentDecoded(host);
  const auto mount = PercentDecoded(rest.substr(slash));
  if (!decodedHost || !mount) return "o servidor ou o ponto de montagem tem um escape % incompleto";
  address.host = *decodedHost;
  address.mount = *mount;
  return PartsProblem(address, environmentPassword);
}

std::string Written(const BroadcastAddress& address, const std::string& password) {
  const bool bracketed = address.host.find(':') != std::string::npos;
  return kScheme + PercentEncoded(address.user) + ":" + password + "@" +
         (bracketed ? "[" + PercentEncoded(address.host, ":") + "]"
                    : PercentEncoded(address.host)) +
         ":" + std::to_string(address.port) + PercentEncoded(address.mount, "/");
}

}  // namespace

std::string BroadcastAddress::Masked() const { return Written(*this, kMask); }

std::string BroadcastAddress::Url() const { return Written(*this, PercentEncoded(password)); }

std::string MaskBroadcastPassword(const std::string& url) {
  // Whatever the scheme: an address mistyped as http:// still keeps its password. Up to the
  // last "@" of all, so that no part of a password shows, even in an address without a mount.
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::string rest = url.substr(start);
  const std::size_t at = rest.rfind('@');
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
            kForm;
    return std::nullopt;
  }
  return address;
}

std::optional<BroadcastAddress> ComposeBroadcastAddress(
    const std::string& host, int port, const std::string& mount, const std::string& user,
    const std::string& password, const char* environmentPassword, std::string& error) {
  BroadcastAddress address{user, password, host, 8000, mount, 0};
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    address.host = host.substr(1, host.size() - 2);
  }
  if (!mount.empty() && mount.front() != '/') address.mount = "/" + mount;
  std::optional<std::string> problem;
  if (port < 1 || port > 65535) {
    problem = "a porta deve ser um número de 1 a 65535";
  } else {
    address.port = static_cast<std::uint16_t>(port);
    problem = PartsProblem(address, environmentPassword);
  }
  if (problem) {
    error = "Endereço de transmissão inválido (" + address.Masked() + "): " + *problem + ".";
    return std::nullopt;
  }
  return address;
}

}  // namespace turnova
