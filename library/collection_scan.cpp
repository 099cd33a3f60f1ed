#include "library/collection_scan.h"

#include <sys/stat.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <optional>

#include "library/collection_store.h"
#include "library/collection_walk.h"
#include "library/sqlite_statement.h"
#include "library/track_tags.h"

namespace turnova {

namespace {

// How many files a batch commits at most, and how long it stays open at most: a kill loses no
// more than that.
constexpr std::size_t kBatchFiles = 500;
constexpr auto kBatchTime = std::chrono::seconds(1);

constexpr char kDiskFullMessage[] =
    "O disco da coleção está cheio: a leitura parou. O que já foi lido continua na coleção.";

bool Under(const std::string& path, const std::string& root) {
  return root == "/" || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                         path[root.size()] == '/');
}

bool IsEmptyFolder(const std::string& folder) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  closedir(directory);
  return empty;
}

// What the collection keeps of a file found by the walk: its tags and length when they can be
// read, else the file with the reason.
CollectionTrack ReadTrack(const FoundFile& file) {
  CollectionTrack track;
  track.Path = file.Path;
  track.Format = file.Format;
  track.Size = file.Size;
  track.ModifiedNs = file.ModifiedNs;
  const TrackTagsReading reading = ReadTrackTags(file.Path);
  if (!reading.Tags) {
    track.ReadFailure =
        reading.Failure.empty() ? "não foi possível ler o arquivo" : reading.Failure;
    return track;
  }
  const TrackTags& tags = *reading.Tags;
  if (!tags.Format.empty()) track.Format = tags.Format;
  track.DurationMs = tags.DurationMs;
  track.Artist = tags.Artist;
  track.Title = tags.Title;
  track.Album = tags.Album;
  track.Genre = tags.Genre;
  track.Comment = tags.Comment;
  track.Year = tags.Year;
  track.TrackNumber = tags.TrackNumber;
  track.TagBpm = tags.Bpm;
  track.TagKey = tags.InitialKey;
  return track;
}

// Whether the folder's file system is there. A folder gone, or an empty folder on another file
// system than the one it was scanned on (a mount point whose drive is unplugged), is missing:
// its tracks are kept as they are.
bool FolderPresent(CollectionStore& store, const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  const std::uint64_t device = static_cast<std::uint64_t>(status.st_dev);
  const std::uint64_t known = store.FolderDevice(folder);
  if (known != 0 && known != device && IsEmptyFolder(folder)) return false;
  if (known != device) store.SetFolderDevice(folder, device);
  return true;
}

void Notify(const ScanListener& listener, const std::string& text) {
  if (listener.OnNotice) listener.OnNotice(text);
}

void Progress(const ScanListener& listener, std::int64_t done, std::int64_t total) {
  if (listener.OnProgress) listener.OnProgress({done, total});
}

}  // namespace

std::string ScanProgressText(const ScanProgress& progress) {
  return "Lendo " + std::to_string(progress.Done) + " de " + std::to_string(progress.Total);
}

ScanSummary ScanCollection(CollectionStore& store, const std::atomic<bool>& cancel,
                           const ScanListener& listener) {
  ScanSummary summary;
  const auto cancelled = [&] { return cancel.load(std::memory_order_relaxed); };
  try {
    if (store.ReadOnly()) throw std::runtime_error(store.Notice());
    std::vector<std::string> walked;
    for (const std::string& folder : store.Folders()) {
      if (cancelled()) break;
      if (FolderPresent(store, folder)) {
        walked.push_back(folder);
      } else {
        Notify(listener, "A pasta " + folder +
                             " não está disponível; as faixas dela ficam na coleção como estão.");
      }
    }
    // The stored stamps are read on a thread of their own while the folders are walked: the
    // store is not used here until they are in.
    std::future<std::vector<std::pair<std::string, CollectionStore::FileStamp>>> stamps =
        std::async(std::launch::async, [&store] { return store.FileStamps(); });
    std::vector<FoundFile> found;
    std::vector<std::string> unreadable;
    for (const std::string& folder : walked) {
      if (cancelled()) break;
      const std::size_t before = found.size();
      FolderWalk walk = WalkCollectionFolder(
          folder, [&](const std::string& text) { Notify(listener, text); },
          [&](std::int64_t count) {
            Progress(listener, 0, static_cast<std::int64_t>(before) + count);
          },
          cancelled);
      std::move(walk.Files.begin(), walk.Files.end(), std::back_inserter(found));
      unreadable.insert(unreadable.end(), walk.Unreadable.begin(), walk.Unreadable.end());
    }
    // Folders may nest: a file found twice is read once.
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.Path < b.Path; });
    found.erase(
        std::unique(found.begin(), found.end(),
                    [](const FoundFile& a, const FoundFile& b) { return a.Path == b.Path; }),
        found.end());

    // Both in the order of the paths' bytes, so they are walked side by side.
    const std::vector<std::pair<std::string, CollectionStore::FileStamp>> known = stamps.get();
    auto next = known.begin();

    const std::int64_t total = static_cast<std::int64_t>(found.size());
    std::optional<SqliteTransaction> batch;
    std::size_t inBatch = 0;
    auto batchStart = std::chrono::steady_clock::now();
    const auto commit = [&] {
      if (batch) batch->commit();
      batch.reset();
      inBatch = 0;
    };
    std::int64_t done = 0;
    for (const FoundFile& file : found) {
      if (cancelled()) break;
      ++done;
      while (next != known.end() && next->first < file.Path) ++next;
      if (next != known.end() && next->first == file.Path && next->second.Size == file.Size &&
          next->second.ModifiedNs == file.ModifiedNs) {
        Progress(listener, done, total);
        continue;
      }
      const CollectionTrack track = ReadTrack(file);
      if (!track.ReadFailure.empty()) Notify(listener, file.Path + ": " + track.ReadFailure);
      if (!batch) {
        batch.emplace(store.Connection());
        batchStart = std::chrono::steady_clock::now();
      }
      if (store.PutTrack(track)) {
        ++summary.Added;
      } else {
        ++summary.Updated;
      }
      if (++inBatch >= kBatchFiles || std::chrono::steady_clock::now() - batchStart >= kBatchTime)
        commit();
      Progress(listener, done, total);
    }
    if (!cancelled()) {
      auto file = found.begin();
      for (const auto& [path, stamp] : known) {
        while (file != found.end() && file->Path < path) ++file;
        if (file != found.end() && file->Path == path) continue;
        const auto within = [&](const std::string& root) { return Under(path, root); };
        if (std::none_of(walked.begin(), walked.end(), within)) continue;
        if (std::any_of(unreadable.begin(), unreadable.end(), within)) continue;
        if (!batch) batch.emplace(store.Connection());
        store.RemoveTrack(path);
        ++summary.Removed;
      }
    }
    commit();
    summary.Cancelled = cancelled();
  } catch (const SqliteError& error) {
    summary.Failure = error.code() == SQLITE_FULL
                          ? std::string(kDiskFullMessage)
                          : "A leitura da coleção parou: " + std::string(error.what());
  } catch (const std::exception& error) {
    summary.Failure = "A leitura da coleção parou: " + std::string(error.what());
  }
  try {
    summary.Tracks = store.TrackCount();
  } catch (const std::exception&) {
  }
  return summary;
}

ScanSummary ScanCollection(const std::string& databasePath, const std::atomic<bool>& cancel,
                           const ScanListener& listener) {
  try {
    CollectionStore store(databasePath);
    if (!store.Notice().empty()) Notify(listener, store.Notice());
    return ScanCollection(store, cancel, listener);
  } catch (const std::exception& error) {
    ScanSummary summary;
    summary.Failure = error.what();
    return summary;
  }
}

// What the worker hands to the main thread: the notices in order, the latest progress, and the
// summary at the end.
struct CollectionScan::Mailbox {
  std::mutex mutex;
  std::deque<std::string> notices;
  std::optional<ScanProgress> progress;
  std::optional<ScanSummary> summary;
};

CollectionScan::CollectionScan(Scheduler& scheduler, CollectionScanEvents events)
    : events_(std::move(events)), delivery_(scheduler, kDeliveryIntervalMs) {
  delivery_.OnTimer = [this] { deliver(); };
}

CollectionScan::~CollectionScan() {
  cancel_ = true;
  WaitForWorker();
}

void CollectionScan::Start(const std::string& databasePath) {
  if (running_) return;
  WaitForWorker();
  cancel_ = false;
  running_ = true;
  mailbox_ = std::make_shared<Mailbox>();
  delivery_.SetEnabled(true);
  worker_ = std::thread([this, databasePath, mailbox = mailbox_] {
    ScanListener listener;
    listener.OnProgress = [&](const ScanProgress& progress) {
      const std::lock_guard<std::mutex> lock(mailbox->mutex);
      mailbox->progress = progress;
    };
    listener.OnNotice = [&](const std::string& notice) {
      const std::lock_guard<std::mutex> lock(mailbox->mutex);
      mailbox->notices.push_back(notice);
    };
    const ScanSummary summary = ScanCollection(databasePath, cancel_, listener);
    const std::lock_guard<std::mutex> lock(mailbox->mutex);
    mailbox->summary = summary;
  });
}

void CollectionScan::Cancel() { cancel_ = true; }

void CollectionScan::WaitForWorker() {
  if (worker_.joinable()) worker_.join();
}

void CollectionScan::deliver() {
  std::deque<std::string> notices;
  std::optional<ScanProgress> progress;
  std::optional<ScanSummary> summary;
  {
    const std::lock_guard<std::mutex> lock(mailbox_->mutex);
    notices.swap(mailbox_->notices);
    progress.swap(mailbox_->progress);
    summary.swap(mailbox_->summary);
  }
  for (const std::string& notice : notices)
    if (events_.OnNotice) events_.OnNotice(notice);
  if (progress && events_.OnProgress) events_.OnProgress(*progress);
  if (summary) {
    delivery_.SetEnabled(false);
    WaitForWorker();
    running_ = false;
    if (events_.OnFinished) events_.OnFinished(*summary);
  }
}

}  // namespace turnova
