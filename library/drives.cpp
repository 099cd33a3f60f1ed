/*
 * Builds the list of starting places from the user's folders and the mounted file systems. Mounts
 * are first filtered by type and place, then sorted, and finally appended after the user's
 * folders, skipping repeats. It works only on the lists it is given and does not check that a
 * place exists.
 */
#include "library/drives.h"

#include <algorithm>
#include <set>

namespace turnova {
namespace {

bool is_pseudo_type(const std::string& type) {
  static const std::set<std::string> kPseudo = {
      "autofs",    "binfmt_misc", "bpf",      "cgroup",   "cgroup2",    "configfs",
      "debugfs",   "devpts",      "devtmpfs", "efivarfs", "fusectl",    "hugetlbfs",
      "mqueue",    "nsfs",        "proc",     "pstore",   "rpc_pipefs", "securityfs",
      "selinuxfs", "squashfs",    "sysfs",    "tracefs",  "ramfs"};
  return kPseudo.count(type) != 0;
}

// The added "/" keeps the match to whole path parts: "/run" covers "/run/lock" but not "/runtime".
bool under(const std::string& point, const std::string& folder) {
  return point == folder || point.rfind(folder + "/", 0) == 0;
}

bool is_system_memory_mount(const Mount& mount) {
  // Other memory mounts, such as a tmpfs at "/tmp", stay in the list.
  if (mount.type != "tmpfs") return false;
  for (const char* folder : {"/run", "/dev", "/sys", "/proc"})
    if (under(mount.point, folder)) return true;
  return false;
}

}  // namespace

std::vector<std::string> capture_drives(const std::vector<std::string>& userFolders,
                                        const std::vector<Mount>& mounts) {
  std::vector<std::string> mounted;
  for (const Mount& mount : mounts) {
    if (mount.point.empty() || is_pseudo_type(mount.type) || is_system_memory_mount(mount))
      continue;
    mounted.push_back(mount.point);
  }
  std::sort(mounted.begin(), mounted.end(), [](const std::string& a, const std::string& b) {
    if ((a == "/") != (b == "/")) return a == "/";
    return a < b;
  });
  std::vector<std::string> drives;
  const auto add = [&drives](const std::string& place) {
    if (!place.empty() && std::find(drives.begin(), drives.end(), place) == drives.end())
      drives.push_back(place);
  };
  // The first occurrence keeps its place: folders "/music" and "/home" with mounts "/" and "/home"
  // give "/music", "/home", "/".
  for (const std::string& folder : userFolders) add(folder);
  for (const std::string& point : mounted) add(point);
  return drives;
}

}  // namespace turnova
