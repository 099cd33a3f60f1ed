/*
 * Reads playlists from disk into lists of paths and writes such lists back. Reading loads the
 * bytes, rejects anything that is not text, then picks one of two parsers by the file's name; both
 * parsers split lines through the same walker and stop at a caller's capacity. Writing first
 * refuses paths that would not read back as one line each, then fills a temporary file and renames
 * it over the target. Failures come back as user messages, not exceptions, with the system's
 * reason joined on after a line break.
 */
#include "library/playlist_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "library/blanks.h"
#include "library/directory_reading.h"
#include "library/escaped_text.h"

namespace turnova {
namespace {

// No deck list comes near this; a bigger file is not a playlist.
constexpr off_t kLargestPlaylist = 64 * 1024 * 1024;

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[i]) != upper(prefix[i])) return false;
  return true;
}

// Gives -1 for a character that is no hex digit, which percent_decoded relies on to tell an escape
// from a plain "%".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: in "%41" at i = 0, i + 2 is 2 and the size 3, so it
    // decodes to 4 * 16 + 1 = 65, "A". A cut or malformed escape such as "%4" or "%zz" is kept as
    // written.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The local path of a "file:" address; empty when it names another machine or no possible
// path.
std::string file_address_path(std::string_view address) {
  std::string_view rest = address.substr(std::strlen("file://"));
  if (starts_with_ignoring_case(rest, "localhost/")) rest.remove_prefix(std::strlen("localhost"));
  if (rest.empty() || rest.front() != '/') return {};
  // The query or fragment is cut before decoding, so that an escaped "%23" or "%3F" can still put
  // a "#" or "?" in the file's name.
  const std::size_t end = rest.find_first_of("?#");
  std::string path = percent_decoded(rest.substr(0, end));
  // No file's name holds a NUL.
  return path.find('\0') == std::string::npos ? path : std::string();
}

std::string with_reason(const char* message, const std::string& reason) {
  return std::string(message) + "\r" + reason;
}

// Calls `take(line, number)` for each line of the text (numbered from 1) until it returns false.
// A line ends at CR, LF or CR LF; the text ends at its first NUL.
template <typename Take>
void for_each_line(std::string_view bytes, Take take) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  bytes = bytes.substr(0, bytes.find('\0'));
  std::size_t start = 0;
  std::size_t number = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    if (!take(bytes.substr(start, i - start), number++)) return;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last line end is a line too, but a text that ends with a line end gets no extra
  // empty one.
  if (start < bytes.size()) take(bytes.substr(start), number);
}

std::string error_text(int error) { return std::strerror(error); }

// Writes everything, going on after partial writes and interruptions; false with errno set.
bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

PlaylistEntries parse_playlist(std::string_view bytes, std::size_t capacity) {
  PlaylistEntries entries;
  for_each_line(bytes, [&](std::string_view line, std::size_t number) {
    // The check comes before the entry is taken, so a list of exactly `capacity` lines leaves
    // stoppedAtLine at 0.
    if (entries.paths.size() >= capacity) {
      entries.stoppedAtLine = number;
      return false;
    }
    entries.paths.emplace_back(line);
    return true;
  });
  return entries;
}

std::vector<std::string> parse_playlist(std::string_view bytes) {
  return parse_playlist(bytes, SIZE_MAX).paths;
}

PlaylistEntries parse_m3u(std::string_view bytes, const std::string& folder, std::size_t capacity) {
  // A UTF-8 byte order mark would otherwise become part of the first line and hide its "#" or "/".
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  PlaylistEntries entries;
  for_each_line(bytes, [&](std::string_view raw, std::size_t number) {
    const std::string line = trim_blanks(std::string(raw));
    std::string path;
    if (line.empty() || line.front() == '#') return true;
    if (starts_with_ignoring_case(line, "file://")) {
      path = file_address_path(line);
    } else if (line.find("://") == std::string::npos) {
      // A relative entry is joined to the folder and tidied as text, without touching the disk:
      // "../b/x.mp3" in "/music/a" becomes "/music/b/x.mp3".
      path = line.front() == '/'
                 ? line
                 : (std::filesystem::path(folder) / line).lexically_normal().string();
    }
    if (path.empty()) return true;
    if (entries.paths.size() >= capacity) {
      entries.stoppedAtLine = number;
      return false;
    }
    entries.paths.push_back(std::move(path));
    return true;
  });
  return entries;
}

std::vector<std::string> parse_m3u(std::string_view bytes, const std::string& folder) {
  return parse_m3u(bytes, folder, SIZE_MAX).paths;
}

bool is_text_playlist(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  return nul == std::string_view::npos ||
         bytes.find_first_not_of('\0', nul) == std::string_view::npos;
}

std::string format_playlist(const std::vector<std::string>& paths) {
  std::string bytes;
  for (const std::string& path : paths) bytes += path + "\r\n";
  return bytes;
}

bool is_m3u_name(const std::string& path) {
  for (std::string_view ending : {".m3u", ".m3u8"}) {
    // The size check comes first because the subtraction would wrap around for a path shorter than
    // the ending.
    if (path.size() >= ending.size() &&
        starts_with_ignoring_case(std::string_view(path).substr(path.size() - ending.size()),
                                  ending))
      return true;
  }
  return false;
}

std::string playlist_save_name(const std::string& accepted) {
  const std::size_t nameStart =
      accepted.rfind('/') == std::string::npos ? 0 : accepted.rfind('/') + 1;
  // The extension is judged at the first dot of the name but replaced at the last: "mix.old.m3u"
  // becomes "mix.old.IPK", while "mix.ipk" is kept as typed, lower case included.
  const std::size_t firstDot = accepted.find('.', nameStart);
  if (firstDot == std::string::npos) return trim_blanks(accepted) + ".IPK";
  std::string extension = accepted.substr(firstDot, 4);
  for (char& c : extension) c = upper(c);
  if (extension == ".IPK") return accepted;
  return accepted.substr(0, accepted.rfind('.')) + ".IPK";
}

PlaylistRead read_playlist(const std::string& path) {
  PlaylistRead read;
  const auto fail = [&read](PlaylistRead::Result result, std::string message) {
    read.result = result;
    read.message = std::move(message);
    return read;
  };
  struct stat status {};
  // Only a missing file is settled here; after any other stat failure the open below runs and
  // supplies the reason.
  if (stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return fail(PlaylistRead::Result::NotFound, kPlaylistNotFoundMessage);
  // Non-blocking, so that a pipe given by mistake cannot hold the program.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return fail(PlaylistRead::Result::Unreadable,
                with_reason(kPlaylistUnreadableMessage, error_text(errno)));
  std::string bytes;
  std::string problem;
  // The opened file is examined again through its descriptor, since the path may lead to something
  // else by now.
  if (fstat(fd, &status) != 0) {
    problem = error_text(errno);
  } else if (S_ISDIR(status.st_mode)) {
    problem = error_text(EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    problem = "not a regular file";
  } else if (status.st_size > kLargestPlaylist) {
    problem = "too large for a playlist";
  } else {
    char block[65536];
    for (;;) {
      const ssize_t got = ::read(fd, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) problem = error_text(errno);
      if (got <= 0) break;
      bytes.append(block, static_cast<std::size_t>(got));
      // The size is checked again while reading because the file may grow after fstat.
      if (bytes.size() > static_cast<std::size_t>(kLargestPlaylist)) {
        problem = "too large for a playlist";
        break;
      }
    }
  }
  close(fd);
  if (problem.empty() && !is_text_playlist(bytes))
    problem = escaped_text(path) + " não é uma lista de seleção: não é texto";
  if (!problem.empty())
    return fail(PlaylistRead::Result::Unreadable, with_reason(kPlaylistUnreadableMessage, problem));
  // Relative M3U entries need the playlist's own directory; the other format takes each line as it
  // stands.
  PlaylistEntries entries =
      is_m3u_name(path)
          ? parse_m3u(bytes, parent_directory(plain_directory(path)), kDeckListCapacity)
          : parse_playlist(bytes, kDeckListCapacity);
  read.paths = std::move(entries.paths);
  // A full list is still a successful read: the paths up to the limit are returned together with
  // the notice.
  if (entries.stoppedAtLine != 0)
    read.notice = with_reason(kDeckListFullMessage, "A abertura parou na linha " +
                                                        std::to_string(entries.stoppedAtLine) +
                                                        " de " + escaped_text(path) + ".");
  return read;
}

std::string unsavable_playlist(const std::vector<std::string>& paths) {
  for (std::size_t entry = 0; entry < paths.size(); ++entry) {
    if (paths[entry].find_first_of("\r\n") != std::string::npos)
      return with_reason(kPlaylistUnwritableMessage, "A música " + std::to_string(entry + 1) +
                                                         " tem uma quebra de linha no nome (" +
                                                         escaped_text(paths[entry]) +
                                                         "); nada foi gravado.");
  }
  return {};
}

std::string write_playlist(const std::string& path, const std::vector<std::string>& paths) {
  if (std::string refused = unsavable_playlist(paths); !refused.empty()) return refused;
  const auto failed = [](int error) {
    return with_reason(kPlaylistUnwritableMessage, error_text(error));
  };
  // A link to a playlist keeps pointing at it: the file it leads to is the one replaced.
  std::string target = path;
  struct stat status {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if (exists) {
    if (S_ISDIR(status.st_mode)) return failed(EISDIR);
    if (!S_ISREG(status.st_mode))
      return with_reason(kPlaylistUnwritableMessage, "not a regular file");
    // The rename below needs write permission on the folder only, so without this check a
    // read-only playlist would be replaced.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return failed(errno);
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  // The new file gets a short name of its own in the same folder: one made from the playlist's
  // name would pass the file system's limit on a name's length when that name is near it.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
  // Being in the target's folder keeps the temporary file on the same file system, which rename
  // needs to replace the target in one step. mkostemp fills in the X's.
  std::string temporary = folder + ".turnova-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return failed(errno);

  int error = 0;
  // mkostemp creates the file for its owner only, so it is given the old playlist's permissions,
  // or the usual ones for a new file. The data is forced to disk before the rename, so that the
  // new name cannot end up on unwritten contents after a crash.
  if (fchmod(fd, exists ? (status.st_mode & 07777) : new_file_mode()) != 0 ||
      !write_all(fd, format_playlist(paths)) || fsync(fd) != 0)
    error = errno;
  // A failing close can be the first report of a lost write, so it counts too, but it does not
  // hide an earlier error.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    // After a failure the old playlist is still in place, and only the temporary file is removed.
    unlink(temporary.c_str());
    return failed(error);
  }
  return {};
}

}  // namespace turnova
