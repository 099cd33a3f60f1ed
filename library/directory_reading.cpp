/*
 * Reads one directory at a time into sorted lists of subdirectory and file names, beside small
 * helpers for paths and names. read_directory classes each entry by its kind, then passes both
 * lists through sort_names, which compares them with one collator built on first use. Failures
 * come back as the system's error text, and an empty text means success. Nothing here descends
 * into a subdirectory; a caller does that with another call.
 */
#include "library/directory_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>

#include "library/name_text.h"

namespace turnova {
namespace {

// The collation of the user's locale, blind to case. The C locale has none of its own; names
// then sort as in Portuguese, the language of the interface.
const QCollator& name_collator() {
  static const QCollator collator = [] {
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    QCollator made(locale);
    made.setCaseSensitivity(Qt::CaseInsensitive);
    return made;
  }();
  return collator;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

// Works on the text alone once the path is absolute: "/a/./b/../c/" becomes "/a/c/", then "/a/c".
// Symbolic links are not resolved, so ".." after a link drops the link's name. If the working
// directory cannot be told, the path stays relative.
std::string plain_directory(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  std::string plain = absolute.lexically_normal().string();
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  return plain.empty() ? std::string("/") : plain;
}

// Expects a plain path: "/a/b/" would give "/a/b", not "/a". A bare name gives ".".
std::string parent_directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool is_hidden_name(std::string_view name) { return !name.empty() && name.front() == '.'; }

void sort_names(std::vector<std::string>& names) {
  // Each name's sort key is made once; the sort then compares keys.
  std::vector<QCollatorSortKey> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) keys.push_back(name_collator().sortKey(name_text(name)));
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int collated = keys[a].compare(keys[b]);
    // Breaking ties by bytes makes the order independent of how the names were read, since
    // std::sort is not stable.
    return collated != 0 ? collated < 0 : names[a] < names[b];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (std::size_t index : order) sorted.push_back(std::move(names[index]));
  names = std::move(sorted);
}

std::string read_directory(const std::string& directory, bool withDirectories,
                           const std::function<bool(const std::string&)>& wantFile,
                           DirectoryContents& contents) {
  contents = {};
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return std::strerror(errno);
  // The descriptor belongs to the stream and is closed with it, so it must not be closed
  // separately.
  const int fd = dirfd(dir.get());
  struct stat self {};
  if (fstat(fd, &self) != 0) return std::strerror(errno);

  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) {
        const std::string reason = std::strerror(errno);
        contents = {};
        return reason;
      }
      break;
    }
    const std::string name = entry->d_name;
    if (is_hidden_name(name)) continue;  // also "." and ".."
    unsigned char type = entry->d_type;
    struct stat status {};
    // Some file systems leave the type unset. The link itself is examined here, so a link to a
    // directory stays a link and is not listed as a directory.
    if (type == DT_UNKNOWN) {
      if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(status.st_mode)   ? DT_DIR
             : S_ISLNK(status.st_mode) ? DT_LNK
             : S_ISREG(status.st_mode) ? DT_REG
                                       : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      if (!withDirectories) continue;
      // A mount point reports the device of the file system mounted on it, which differs from
      // self.st_dev.
      if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (status.st_dev == self.st_dev) contents.directories.push_back(name);
    } else if (wantFile(name)) {
      // A link counts when it leads to a regular file; other kinds are never files.
      if (type == DT_LNK &&
          (fstatat(fd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)))
        continue;
      if (type == DT_LNK || type == DT_REG) contents.files.push_back(name);
    }
  }
  sort_names(contents.directories);
  sort_names(contents.files);
  return {};
}

}  // namespace turnova
