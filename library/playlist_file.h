#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace turnova {

// Said when the file chosen to open does not exist.
inline constexpr const char* kPlaylistNotFoundMessage = "Arquivo não Localizado - Verifique !!";
// Said, with the reason after a line break, when a playlist cannot be read or written.
inline constexpr const char* kPlaylistUnreadableMessage =
    "Não foi possível ler o Arquivo de Seleção - Verifique !!";
inline constexpr const char* kPlaylistUnwritableMessage =
    "Não foi possível gravar o Arquivo de Seleção - Verifique !!";

// The playlist's paths, one per line. A line ends at CR, LF or CR LF; the text ends at its
// first NUL; a last line without a line end counts; empty lines inside are empty paths.
std::vector<std::string> parse_playlist(std::string_view bytes);

// An M3U playlist as other players write it: lines starting with "#" and empty lines are
// skipped; "file://" addresses are decoded; paths relative to `folder` (the playlist's own
// directory) are made full; other kinds of address are skipped.
std::vector<std::string> parse_m3u(std::string_view bytes, const std::string& folder);

// The bytes of a playlist: every path followed by CR LF.
std::string format_playlist(const std::vector<std::string>& paths);

// True for names ending in ".m3u" or ".m3u8", in any case.
bool is_m3u_name(const std::string& path);

// The name a playlist is saved under, given the name accepted in the save dialog: the file's
// own name gets the extension ".IPK" unless it already has it (see the definition for the
// cases); a dot in a directory's name never counts.
std::string playlist_save_name(const std::string& accepted);

// Reading a playlist file as a deck list's open does.
struct PlaylistRead {
  enum class Result { Ok, NotFound, Unreadable };
  Result result = Result::Ok;
  std::vector<std::string> paths;
  // What to tell the user when the result is not Ok.
  std::string message;
};
PlaylistRead read_playlist(const std::string& path);

// Why `paths` cannot be saved as a playlist, naming the first entry at fault; empty when they
// can. A path holding a CR or LF would read back as several entries.
std::string unsavable_playlist(const std::vector<std::string>& paths);

// Writes `paths` as the playlist `path` without ever leaving a half-written file: the list goes
// to a new file beside it, which then takes the old one's place. An existing file that may not
// be written is left alone, and so is everything when the paths cannot be saved
// (unsavable_playlist). Empty on success, else what to tell the user.
std::string write_playlist(const std::string& path, const std::vector<std::string>& paths);

}  // namespace turnova
