#include "library/collection_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "engine/audio_formats.h"
#include "library/directory_reading.h"

namespace turnova {

namespace {

std::int64_t ModifiedNs(const struct stat& status) {
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

std::string Joined(const std::string& folder, const char* name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

}  // namespace

FolderWalk WalkCollectionFolder(const std::string& folder,
                                const std::function<void(const std::string&)>& onUnreadable,
                                const std::function<void(std::int64_t)>& onFound,
                                const std::function<bool()>& cancelled) {
  FolderWalk walk;
  std::set<std::pair<dev_t, ino_t>> visited;
  std::vector<std::string> pending{folder};
  while (!pending.empty() && !cancelled()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    struct stat status {};
    if (stat(current.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
    if (!visited.insert({status.st_dev, status.st_ino}).second) continue;
    DIR* directory = opendir(current.c_str());
    if (directory == nullptr) {
      walk.Unreadable.push_back(current);
      onUnreadable("Não foi possível ler a pasta " + current + ": " + std::strerror(errno));
      continue;
    }
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(directory)) {
      if (is_hidden_name(entry->d_name)) continue;
      const std::string path = Joined(current, entry->d_name);
      const bool maybeFolder =
          entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
      const std::string_view format = AudioFormatOfName(entry->d_name);
      if (format.empty()) {
        if (maybeFolder) subfolders.push_back(path);
        continue;
      }
      struct stat file {};
      if (stat(path.c_str(), &file) != 0) continue;
      if (S_ISDIR(file.st_mode)) {
        subfolders.push_back(path);
      } else if (S_ISREG(file.st_mode)) {
        walk.Files.push_back(
            {path, std::string(format), static_cast<std::int64_t>(file.st_size), ModifiedNs(file)});
      }
    }
    closedir(directory);
    onFound(static_cast<std::int64_t>(walk.Files.size()));
    // Walked from the back: reversed, the folders come in the order they were read.
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
  return walk;
}

}  // namespace turnova
