#pragma once

#include <cstddef>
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

// The most songs one deck list holds. A longer playlist opens up to it.
inline constexpr std::size_t kDeckListCapacity = 100000;
// Said when a deck list is full; a playlist's open adds where it stopped.
inline constexpr const char* kDeckListFullMessage =
    "Seleção cheia - cada canal guarda até 100000 músicas";

// The entries of a playlist, at most as many as asked for.
struct PlaylistEntries {
  std::vector<std::string> paths;
  // The line (from 1) of the first entry left out; 0 when every entry was taken.
  std::size_t stoppedAtLine = 0;
};

// The playlist's paths, one per line. A line ends at CR, LF or CR LF; the text ends at its
// first NUL; a last line without a line end counts; empty lines inside are empty paths.
std::vector<std::string> parse_playlist(std::string_view bytes);
PlaylistEntries parse_playlist(std::string_view bytes, std::size_t capacity);

// An M3U playlist as other players write it: lines starting with "#" and empty lines are
// skipped; "file://" addresses are decoded; paths relative to `folder` (the playlist's own
// directory) are made full; other kinds of address are skipped.
std::vector<std::string> parse_m3u(std::string_view bytes, const std::string& folder);
PlaylistEntries parse_m3u(std::string_view bytes, const std::string& folder, std::size_t capacity);

// Whether `bytes` can be a text playlist: no NUL is followed by anything but NULs (a text padded
// with NULs at its end still is one). Sound files, pictures and other binary files are not.
bool is_text_playlist(std::string_view bytes);

// The bytes of a playlist: every path followed by CR LF.
std::string format_playlist(const std::vector<std::string>& paths);

// True for names ending in ".m3u" or ".m3u8", in any case.
bool is_m3u_name(const std::string& path);

// The name a playlist is saved under, given the name accepted in the save dialog: the file's
// own name gets the extension ".IPK" unless it already has it (see the definition for the
// cases); a dot in a directory's name never counts.
std::string playlist_save_name(const std::string& accepted);

// Reading a playlist file as a deck list's open does: at most kDeckListCapacity entries. A file
// that is not a text playlist (is_text_playlist) is unreadable, and its message names it.
struct PlaylistRead {
  enum class Result { Ok, NotFound, Unreadable };
  Result result = Result::Ok;
  std::vector<std::string> paths;
  // What to tell the user when the result is not Ok.
  std::string message;
  // When the file held more entries than a deck list takes: what to tell the user, saying where
  // the open stopped. Empty otherwise.
  std::string notice;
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
