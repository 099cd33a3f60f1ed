/*
 * Keeps a current directory and a flat list of the paths around it. The constructor, SetDrive and
 * SetDirectory lead to show, which rebuilds the list and reads the disk, so item indexes taken
 * earlier may then mean other paths. Call SetDrive before SetDirectory to stay on a drive: a
 * directory outside the root turns the root into "/".
 */
#include "library/directory_list.h"

#include <unistd.h>

#include "library/catalog.h"
#include "library/directory_reading.h"

namespace turnova {
namespace {

// Asks for a "/" right after the root, so "/mnt/usb2" is not inside "/mnt/usb".
bool inside(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path.front() == '/';
  return path == root ||
         (path.rfind(root, 0) == 0 && path.size() > root.size() && path[root.size()] == '/');
}

std::string working_directory() {
  std::string buffer(4096, '\0');
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  // Going through the pointer ends the text at its first zero byte rather than keeping all 4096.
  return buffer.c_str();
}

}  // namespace

DirectoryList::DirectoryList() : root_("/") { show("/"); }

void DirectoryList::SetDrive(const std::string& root) {
  root_ = plain_directory(root);
  const std::string current = plain_directory(working_directory());
  show(inside(current, root_) ? current : root_);
}

void DirectoryList::SetDirectory(const std::string& directory) {
  if (directory.empty()) return;
  const std::string plain = plain_directory(directory);
  // Naming the same directory again therefore does not pick up changes on disk.
  if (plain == directory_) return;
  // (Assigned as one character: GCC 12 misreads the literal assignment as an overlap.)
  if (!inside(plain, root_)) root_.assign(1, '/');
  show(plain);
}

std::string DirectoryList::Path(int index) const {
  if (index < 0 || index >= Count()) return {};
  return paths_[static_cast<std::size_t>(index)];
}

int DirectoryList::Level(int index) const {
  if (index < 0 || index >= Count()) return 0;
  // Items up to the current directory step down one level each; those after it are its
  // subdirectories, all one level deeper.
  return index <= directoryIndex_ ? index : directoryIndex_ + 1;
}

void DirectoryList::show(const std::string& directory) {
  directory_ = directory;
  paths_.assign(1, root_);
  // Adds the directories strictly between root and current one. With root "/mnt" and "/mnt/a/b",
  // the search starts past the slash at 4, finds the one at 6 and adds "/mnt/a"; the full path
  // follows below.
  for (std::size_t slash = root_ == "/" ? 0 : root_.size();
       (slash = directory_.find('/', slash + 1)) != std::string::npos;)
    paths_.push_back(directory_.substr(0, slash));
  if (directory_ != root_) paths_.push_back(directory_);
  // Taken before the subdirectories are added, while the current directory is still the last item.
  directoryIndex_ = Count() - 1;

  DirectoryContents contents;
  // On failure `contents` is empty, so the way down stays listed without subdirectories.
  error_ = read_directory(
      directory_, true, [](const std::string&) { return false; }, contents);
  for (const std::string& name : contents.directories)
    paths_.push_back(catalog_address(directory_, name));
}

}  // namespace turnova
