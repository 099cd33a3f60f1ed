#include "library/collection_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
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

// The playable files of one folder that its entries say are regular files: only their size and
// modification time are still to be asked for.
struct ListedFolder {
  std::string Path;
  // The names one after another, each ended by a '\0', so a folder costs one allocation.
  std::string Names;
  std::vector<std::string_view> Formats;
};

// Asks for the size and modification time of the files the walk lists, on threads of their own,
// while the walk reads on. Each costs a system call; on several cores they run side by side.
class FileStamping {
 public:
  FileStamping() {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    found_.resize(threads);
    for (unsigned k = 0; k < threads; ++k)
      workers_.emplace_back([this, k](std::stop_token stop) { work(stop, found_[k]); });
  }

  void add(ListedFolder folder) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(folder));
    }
    ready_.notify_one();
  }

  // Waits for every listed folder's files; what was found, in no particular order. Raises what
  // a worker raised.
  std::vector<FoundFile> finish() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    for (std::jthread& worker : workers_) worker.join();
    if (failure_) std::rethrow_exception(failure_);
    std::vector<FoundFile> all;
    for (std::vector<FoundFile>& found : found_)
      std::move(found.begin(), found.end(), std::back_inserter(all));
    return all;
  }

 private:
  static constexpr unsigned kMaxThreads = 4;

  void work(const std::stop_token& stop, std::vector<FoundFile>& found) {
    try {
      while (true) {
        ListedFolder folder;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ready_.wait(lock, stop, [&] { return closed_ || !queue_.empty(); })) return;
          if (queue_.empty()) return;
          folder = std::move(queue_.front());
          queue_.pop_front();
        }
        stamp(folder, found);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }

  struct OpenFolder {
    explicit OpenFolder(const std::string& path)
        : fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() {
      if (fd >= 0) close(fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    const int fd;
  };

  // A file gone since the folder was read is not found; a folder gone takes its files along.
  static void stamp(const ListedFolder& folder, std::vector<FoundFile>& found) {
    const OpenFolder directory(folder.Path);
    if (directory.fd < 0) return;
    const char* name = folder.Names.c_str();
    for (const std::string_view format : folder.Formats) {
      // Relative to the open folder, the kernel looks up one name instead of the whole path.
      struct stat file {};
      if (fstatat(directory.fd, name, &file, 0) == 0 && S_ISREG(file.st_mode)) {
        found.push_back({Joined(folder.Path, name), std::string(format),
                         static_cast<std::int64_t>(file.st_size), ModifiedNs(file)});
      }
      name += std::strlen(name) + 1;
    }
  }

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<ListedFolder> queue_;
  bool closed_ = false;
  std::exception_ptr failure_;
  std::vector<std::vector<FoundFile>> found_;
  // Last, so an exception while they start stops and joins those already running.
  std::vector<std::jthread> workers_;
};

}  // namespace

FolderWalk WalkCollectionFolder(const std::string& folder,
                                const std::function<void(const std::string&)>& onUnreadable,
                                const std::function<void(std::int64_t)>& onFound,
                                const std::function<bool()>& cancelled) {
  FolderWalk walk;
  FileStamping stamping;
  std::int64_t listed = 0;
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
    ListedFolder files{current, {}, {}};
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(directory)) {
      if (is_hidden_name(entry->d_name)) continue;
      const bool maybeFolder =
          entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
      const std::string_view format = AudioFormatOfName(entry->d_name);
      if (format.empty()) {
        if (maybeFolder) subfolders.push_back(Joined(current, entry->d_name));
        continue;
      }
      if (entry->d_type == DT_REG) {
        files.Names.append(entry->d_name).push_back('\0');
        files.Formats.push_back(format);
        continue;
      }
      // A link or an entry of unknown type may be a folder with a playable name.
      struct stat file {};
      if (fstatat(dirfd(directory), entry->d_name, &file, 0) != 0) continue;
      if (S_ISDIR(file.st_mode)) {
        subfolders.push_back(Joined(current, entry->d_name));
      } else if (S_ISREG(file.st_mode)) {
        walk.Files.push_back({Joined(current, entry->d_name), std::string(format),
                              static_cast<std::int64_t>(file.st_size), ModifiedNs(file)});
        ++listed;
      }
    }
    closedir(directory);
    listed += static_cast<std::int64_t>(files.Formats.size());
    if (!files.Formats.empty()) stamping.add(std::move(files));
    onFound(listed);
    // Walked from the back: reversed, the folders come in the order they were read.
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
  std::vector<FoundFile> stamped = stamping.finish();
  std::move(stamped.begin(), stamped.end(), std::back_inserter(walk.Files));
  return walk;
}

}  // namespace turnova
