#pragma once

#include <string>
#include <vector>

namespace turnova {

// A mounted file system: where it is mounted and its type ("ext4", "tmpfs", ...).
struct Mount {
  std::string point;
  std::string type;
};

// The drives a capture can start from: the mounted file systems that hold files of their own,
// the root first and the others in name order. Kernel and device file systems (proc, sysfs,
// cgroup ...) and the memory file systems under /run, /dev, /sys and /proc are left out, and
// so is a mount point met twice.
std::vector<std::string> capture_drives(const std::vector<Mount>& mounts);

}  // namespace turnova
