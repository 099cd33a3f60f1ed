#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace turnova {

// `path` made absolute and plain: no "." or ".." parts, no doubled or trailing "/" (except the
// root "/" itself).
std::string plain_directory(const std::string& path);

// The directory part of `path` ("/a/b" for "/a/b/c", "/" for "/c").
std::string parent_directory(const std::string& path);

// Names the file system marks hidden: on Linux those starting with ".".
bool is_hidden_name(std::string_view name);

// Puts names in the order of the capture's lists: the locale's collation without regard to
// case, so accented capitals sort beside their lower case ("Ábaco" beside "abacaxi"); names the
// collation finds equal in the order of their bytes.
void sort_names(std::vector<std::string>& names);

// What one directory holds, as the capture sees it. Hidden entries are left out, and so are
// symbolic links to directories and directories of another file system (a mount point), so a
// walk never loops and never leaves its file system. Files are regular files (a link to one
// counts) whose names `wantFile` accepts. Both lists are sorted with sort_names.
struct DirectoryContents {
  std::vector<std::string> directories;
  std::vector<std::string> files;
};

// Reads `directory`; the error's text when it cannot be read (the contents are then empty).
// With `withDirectories` false the subdirectories are not looked at.
std::string read_directory(const std::string& directory, bool withDirectories,
                           const std::function<bool(const std::string&)>& wantFile,
                           DirectoryContents& contents);

}  // namespace turnova
