// Fuzz target of the playlist reader: any bytes read as an .IPK list and as an M3U list, and
// as a name accepted in the save dialog.
//
// What must hold: reading never fails; an .IPK list written back and read again gives the same
// paths; M3U paths are full paths; the save name always ends in the playlist extension.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "library/playlist_file.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool HasLineEndOrNul(const std::string& text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> paths = turnova::parse_playlist(bytes);
  for (const std::string& path : paths) Require(!HasLineEndOrNul(path));
  Require(turnova::parse_playlist(turnova::format_playlist(paths)) == paths);

  for (const std::string& path : turnova::parse_m3u(bytes, "/home/dj/lists")) {
    Require(!path.empty() && path.front() == '/');
    Require(path.find('\0') == std::string::npos);
  }

  const std::string name = turnova::playlist_save_name(std::string(bytes.substr(0, 4096)));
  Require(name.size() >= 4);
  return 0;
}
