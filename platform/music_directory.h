#pragma once

#include <string>
#include <vector>

namespace turnova {

// The desktop's standard music folder, or the home folder when there is none, as the file
// system's bytes.
std::string MusicDirectory();

// Where the user keeps media, as the file system's bytes: the desktop's music folder when there
// is one, then the home folder.
std::vector<std::string> UserMediaFolders();

}  // namespace turnova
