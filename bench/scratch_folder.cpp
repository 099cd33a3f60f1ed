/*
 * Picks a base folder, then lets mkdtemp fill in the suffix and create the directory in one step.
 */
#include "bench/scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace turnova::bench {

std::filesystem::path ScratchFolder(const char* name) {
  // The overload taking an error_code returns false instead of throwing when the folder cannot be
  // examined.
  std::error_code error;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / (std::string(name) + ".XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace turnova::bench
