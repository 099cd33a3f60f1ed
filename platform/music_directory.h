#pragma once

#include <string>

namespace turnova {

// The desktop's standard music folder, or the home folder when there is none, as the file
// system's bytes.
std::string MusicDirectory();

}  // namespace turnova
