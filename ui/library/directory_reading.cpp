/*
 * Reads one directory into sorted lists of subdirectory and file names, next to helpers that
 * normalise paths and order names. read_directory passes over hidden names, settles the kind of
 * the others, lets the caller's filter choose among the files and sorts both lists with name_less.
 * It returns an empty string on success and the system's error text on failure, with `contents`
 * left empty.
 */
#include "ui/library/directory_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace turnova {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::string plain_directory(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  // Works on the text alone, so links are not resolved: "/a/b/../c/" becomes "/a/c/", and the loop
  // below then drops the last slash.
  std::string plain = absolute.lexically_normal().string();
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  return plain.empty() ? std::string("/") : plain;
}

std::string parent_directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool is_hidden_name(const std::string& name) { return !name.empty() && name.front() == '.'; }

bool name_less(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  // The shorter name goes first when it begins the longer one. Names that differ only in case fall
  // back to byte order, "B" before "b", so two different names never tie and the sorted order is
  // fixed.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string read_directory(const std::string& directory, bool withDirectories,
                           const std::function<bool(const std::string&)>& wantFile,
                           DirectoryContents& contents) {
  contents = {};
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return std::strerror(errno);
  const int fd = dirfd(dir.get());
  struct stat self {};
  if (fstat(fd, &self) != 0) return std::strerror(errno);

  for (;;) {
    // readdir returns null both at the end and on failure and leaves errno alone at the end, so
    // only a zero set beforehand tells the two apart.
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
    // Some file systems do not report the kind. Links are not followed here, so that a link stays
    // a link for the check further down.
    if (type == DT_UNKNOWN) {
      if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(status.st_mode)   ? DT_DIR
             : S_ISLNK(status.st_mode) ? DT_LNK
             : S_ISREG(status.st_mode) ? DT_REG
                                       : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      if (!withDirectories) continue;
      if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // A different device number marks a mount point, which is left out.
      if (status.st_dev == self.st_dev) contents.directories.push_back(name);
    } else if (wantFile(name)) {
      // A link counts when it leads to a regular file; other kinds are never files.
      if (type == DT_LNK &&
          (fstatat(fd, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)))
        continue;
      if (type == DT_LNK || type == DT_REG) contents.files.push_back(name);
    }
  }
  std::sort(contents.directories.begin(), contents.directories.end(), name_less);
  std::sort(contents.files.begin(), contents.files.end(), name_less);
  return {};
}

}  // namespace turnova
