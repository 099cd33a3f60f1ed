#pragma once

#include <filesystem>

namespace turnova::bench {

// Makes a new empty folder named `name` plus a unique suffix, in memory (/dev/shm) where there is
// such a place, else in the temporary folder, so the file system's own speed stays out of the
// figures. Raises std::runtime_error when it cannot be made.
std::filesystem::path ScratchFolder(const char* name);

}  // namespace turnova::bench
