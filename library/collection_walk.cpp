#include "library/collection_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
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

// The cores this process may run on (a program held to a few has fewer than the machine), the
// calling thread's own last; none when they cannot be told.
std::vector<int> UsableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return {};
  const int own = sched_getcpu();
  std::vector<int> usable;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &cores) && core != own) usable.push_back(core);
  if (own >= 0) usable.push_back(own);
  return usable;
}

// Moves the calling thread to `core`, then lets it run on any of the process's cores again. A
// new thread starts beside the one that made it, and the kernel may leave both there while
// another core idles (seen with the program held to two cores: one of them idle for 20 ms of a
// 35 ms rescan). Moved once, a thread that keeps busy stays where it is.
void MoveToCore(int core) {
  cpu_set_t all;
  if (core < 0 || sched_getaffinity(0, sizeof all, &all) != 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  if (sched_setaffinity(0, sizeof one, &one) == 0) sched_setaffinity(0, sizeof all, &all);
}

// A listed folder with its files' sizes and modification times; -1 for a file that was gone or
// was no regular file.
struct StampedFolder {
  ListedFolder Listed;
  std::vector<std::pair<std::int64_t, std::int64_t>> Stamps;
};

// Asks for the size and modification time of the files the walk lists, on threads of their own
// while the walk reads on, then on the walk's thread too, and keeps those `known` does not hold
// as they are. Each costs a system call; on several cores they run side by side. A thread whose
// files `known` cannot answer for yet keeps them and goes on, so none waits for it before the
// end.
class FileStamping {
 public:
  explicit FileStamping(const KnownFiles& known) : known_(known) {
    // One core is the walk's, which joins in once it has read every folder; each thread starts
    // on a core of its own.
    const std::vector<int> cores = UsableCores();
    const unsigned others = cores.empty() ? 0u : static_cast<unsigned>(cores.size()) - 1;
    const unsigned threads = std::clamp(others, 1u, kMaxThreads);
    found_.resize(threads + 1);
    for (unsigned k = 0; k < threads; ++k) {
      const int core = cores.empty() ? -1 : cores[k % cores.size()];
      workers_.emplace_back([this, k, core](std::stop_token stop) {
        MoveToCore(core);
        work(stop, found_[k]);
      });
    }
  }

  void add(ListedFolder folder) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(folder));
    }
    ready_.notify_one();
  }

  // Stamps what is left on the calling thread beside the others, and waits for them; what was
  // found, in no particular order. Raises what a thread raised.
  std::vector<FoundFile> finish() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    work(std::stop_token(), found_.back());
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
      std::vector<StampedFolder> unanswered;
      while (true) {
        ListedFolder folder;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ready_.wait(lock, stop, [&] { return closed_ || !queue_.empty(); })) return;
          if (queue_.empty()) break;
          folder = std::move(queue_.front());
          queue_.pop_front();
        }
        unanswered.push_back(stamp(std::move(folder)));
        if (!known_.Ready()) continue;
        for (const StampedFolder& stamped : unanswered) keepChanged(stamped, found);
        unanswered.clear();
      }
      for (const StampedFolder& stamped : unanswered) keepChanged(stamped, found);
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
  static StampedFolder stamp(ListedFolder folder) {
    StampedFolder stamped{std::move(folder), {}};
    const OpenFolder directory(stamped.Listed.Path);
    if (directory.fd < 0) return stamped;
    stamped.Stamps.reserve(stamped.Listed.Formats.size());
    const char* name = stamped.Listed.Names.c_str();
    for (std::size_t k = 0; k < stamped.Listed.Formats.size(); ++k) {
      // Relative to the open folder, the kernel looks up one name instead of the whole path.
      struct stat file {};
      if (fstatat(directory.fd, name, &file, 0) == 0 && S_ISREG(file.st_mode)) {
        stamped.Stamps.emplace_back(file.st_size, ModifiedNs(file));
      } else {
        stamped.Stamps.emplace_back(-1, -1);
      }
      name += std::strlen(name) + 1;
    }
    return stamped;
  }

  void keepChanged(const StampedFolder& folder, std::vector<FoundFile>& found) const {
    // Each file's path is made in one buffer, so a file known as it is costs no allocation.
    std::string path = Joined(folder.Listed.Path, "");
    const std::size_t base = path.size();
    const char* name = folder.Listed.Names.c_str();
    for (std::size_t k = 0; k < folder.Stamps.size(); ++k) {
      const std::size_t length = std::strlen(name);
      const auto [size, modifiedNs] = folder.Stamps[k];
      if (size >= 0) {
        path.replace(base, std::string::npos, name, length);
        if (!known_.Holds(path, size, modifiedNs))
          found.push_back({path, std::string(folder.Listed.Formats[k]), size, modifiedNs});
      }
      name += length + 1;
    }
  }

  const KnownFiles& known_;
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

FolderWalk WalkCollectionFolder(const std::string& folder, const KnownFiles& known,
                                const std::function<void(const std::string&)>& onUnreadable,
                                const std::function<void(std::int64_t)>& onFound,
                                const std::function<bool()>& cancelled) {
  FolderWalk walk;
  FileStamping stamping(known);
  // Files reached through links or of unknown type, stamped here: put to `known` at the end, so
  // the reading does not wait for it.
  std::vector<FoundFile> linked;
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
        linked.push_back({Joined(current, entry->d_name), std::string(format),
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
  walk.Files = stamping.finish();
  for (FoundFile& file : linked)
    if (!known.Holds(file.Path, file.Size, file.ModifiedNs)) walk.Files.push_back(std::move(file));
  return walk;
}

}  // namespace turnova
