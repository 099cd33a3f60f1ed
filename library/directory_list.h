#pragma once

#include <string>
#include <vector>

namespace turnova {

// A directory as the capture walks it, shown on the file system it belongs to. Its items:
// item 0 is that file system's root (the drive), then one item per directory on the way down
// to the current directory, then the current directory's subdirectories in name order (see
// read_directory for which ones count).
class DirectoryList {
 public:
  DirectoryList();

  // Shows the drive mounted at `root` at its current directory: the program's working
  // directory when it lies on that drive, else the root itself.
  void SetDrive(const std::string& root);
  const std::string& Drive() const { return root_; }

  // Shows `directory`. An empty text, or the directory already shown, changes nothing. A
  // directory outside the current drive is shown below the file-system root "/".
  void SetDirectory(const std::string& directory);
  const std::string& Directory() const { return directory_; }

  int Count() const { return static_cast<int>(paths_.size()); }
  // The full path of item `index`; empty beyond the last.
  std::string Path(int index) const;
  // How deep item `index` lies below the root (the root is 0).
  int Level(int index) const;
  // The item that is the current directory.
  int DirectoryIndex() const { return directoryIndex_; }
  // Why the current directory's subdirectories could not be read; empty when they could.
  const std::string& Error() const { return error_; }

 private:
  void show(const std::string& directory);

  std::string root_;
  std::string directory_;
  std::vector<std::string> paths_;
  int directoryIndex_ = 0;
  std::string error_;
};

}  // namespace turnova
