#pragma once

#include <string>
#include <vector>

namespace turnova {

// A mounted file system: where it is mounted and its type ("ext4", "tmpfs", ...).
struct Mount {
  std::string point;
  std::string type;
};

// The drives a capture can start from. First the folders where the user keeps media, in the
// order given (the music folder, then the home folder; an empty one is left out), since a
// whole-drive capture reaches only two levels below its drive. Then the mounted file systems
// that hold files of their own, the root first and the others in name order. Kernel and device
// file systems (proc, sysfs, cgroup ...) and the memory file systems under /run, /dev, /sys and
// /proc are left out, and so is a place met twice.
std::vector<std::string> capture_drives(const std::vector<std::string>& userFolders,
                                        const std::vector<Mount>& mounts);

}  // namespace turnova
