#include "library/collection_scan.h"

#include <sys/stat.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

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

// The size and modification time of every track the collection holds, read on a thread of their
// own while the folders are walked, and looked up by path from the walk's threads. Each track
// looked up is marked found, as it is or changed: those left unmarked were not found. The paths
// are kept one after another in one text and looked up in a table of their own, so 100,000
// tracks cost a few allocations instead of two each.
class StoredStamps : public KnownFiles {
 public:
  // The store is not to be used elsewhere until Wait() returned.
  explicit StoredStamps(const CollectionStore& store)
      : loaded_(std::async(std::launch::async, [this, &store] { load(store); }).share()) {}

  // Waits until the stamps are read; raises what reading them raised.
  void Wait() const { loaded_.get(); }

  bool Ready() const override {
    return loaded_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  // Whether the collection holds the file at `path` with this size and time. Waits for the stamps.
  bool Holds(std::string_view path, std::int64_t size, std::int64_t modifiedNs) const override {
    Wait();
    const std::uint32_t slot = slots_[find(path)];
    if (slot == 0) return false;
    const Track& track = tracks_[slot - 1];
    const bool same = track.Stamp.Size == size && track.Stamp.ModifiedNs == modifiedNs;
    found_[slot - 1].store(same ? kSame : kChanged, std::memory_order_relaxed);
    return same;
  }

  // How many tracks were found as the collection holds them.
  std::int64_t SameCount() const {
    Wait();
    return std::count_if(found_.get(), found_.get() + tracks_.size(),
                         [](const std::atomic<std::uint8_t>& found) { return found == kSame; });
  }

  // How many tracks the collection holds after this scan added and removed these, unless another
  // connection wrote to it since the stamps were read: then it must be counted.
  std::optional<std::int64_t> TracksAfter(const CollectionStore& store, std::int64_t added,
                                          std::int64_t removed) const {
    Wait();
    if (store.CommitsByOthers() != commitsByOthers_) return std::nullopt;
    return static_cast<std::int64_t>(tracks_.size()) + added - removed;
  }

  // The paths of the tracks that were not found.
  std::vector<std::string> NotFound() const {
    Wait();
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < tracks_.size(); ++k)
      if (found_[k] == kNotFound) paths.emplace_back(path(tracks_[k]));
    return paths;
  }

 private:
  static constexpr std::uint8_t kNotFound = 0;
  static constexpr std::uint8_t kChanged = 1;
  static constexpr std::uint8_t kSame = 2;

  struct Track {
    std::size_t Start;
    std::size_t Length;
    CollectionStore::FileStamp Stamp;
  };

  std::string_view path(const Track& track) const {
    return std::string_view(paths_).substr(track.Start, track.Length);
  }

  // The slot that holds `path`, or the empty one where it would go: open addressing, each slot
  // the track's index + 1, 0 when empty.
  std::size_t find(std::string_view wanted) const {
    const std::size_t mask = slots_.size() - 1;
    const std::size_t hash = std::hash<std::string_view>{}(wanted);
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0 && path(tracks_[slots_[slot] - 1]) != wanted) slot = (slot + 1) & mask;
    return slot;
  }

  void load(const CollectionStore& store) {
    // Before the stamps, so a commit by another connection while they are read is seen after.
    commitsByOthers_ = store.CommitsByOthers();
    store.VisitFileStamps([this](std::string_view path, const CollectionStore::FileStamp& stamp) {
      tracks_.push_back({paths_.size(), path.size(), stamp});
      paths_.append(path);
    });
    // At most half full, so a look finds its slot in a step or two.
    std::size_t slots = 2;
    while (slots < 2 * tracks_.size()) slots *= 2;
    slots_.assign(slots, 0);
    for (std::size_t k = 0; k < tracks_.size(); ++k)
      slots_[find(path(tracks_[k]))] = static_cast<std::uint32_t>(k + 1);
    found_ = std::make_unique<std::atomic<std::uint8_t>[]>(tracks_.size());
  }

  std::int64_t commitsByOthers_ = -1;
  std::string paths_;
  std::vector<Track> tracks_;
  std::vector<std::uint32_t> slots_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> found_;
  // Last: gone first, so the thread that reads the stamps has ended before they go.
  std::shared_future<void> loaded_;
};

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
  std::optional<std::int64_t> tracks;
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
    const StoredStamps known(store);
    std::vector<FoundFile> changed;
    std::vector<std::string> unreadable;
    std::int64_t listed = 0;
    for (const std::string& folder : walked) {
      if (cancelled()) break;
      std::int64_t listedHere = 0;
      FolderWalk walk = WalkCollectionFolder(
          folder, known, [&](const std::string& text) { Notify(listener, text); },
          [&](std::int64_t count) {
            listedHere = count;
            Progress(listener, 0, listed + count);
          },
          cancelled);
      listed += listedHere;
      std::move(walk.Files.begin(), walk.Files.end(), std::back_inserter(changed));
      unreadable.insert(unreadable.end(), walk.Unreadable.begin(), walk.Unreadable.end());
    }
    // Folders may nest: a file found twice is read once.
    std::sort(changed.begin(), changed.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.Path < b.Path; });
    changed.erase(
        std::unique(changed.begin(), changed.end(),
                    [](const FoundFile& a, const FoundFile& b) { return a.Path == b.Path; }),
        changed.end());

    // The files found as the collection holds them are done already.
    std::int64_t done = known.SameCount();
    const std::int64_t total = done + static_cast<std::int64_t>(changed.size());
    std::optional<SqliteTransaction> batch;
    std::size_t inBatch = 0;
    auto batchStart = std::chrono::steady_clock::now();
    const auto commit = [&] {
      if (batch) batch->commit();
      batch.reset();
      inBatch = 0;
    };
    Progress(listener, done, total);
    for (const FoundFile& file : changed) {
      if (cancelled()) break;
      ++done;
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
      for (const std::string& path : known.NotFound()) {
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
    tracks = known.TracksAfter(store, summary.Added, summary.Removed);
  } catch (const SqliteError& error) {
    summary.Failure = error.code() == SQLITE_FULL
                          ? std::string(kDiskFullMessage)
                          : "A leitura da coleção parou: " + std::string(error.what());
  } catch (const std::exception& error) {
    summary.Failure = "A leitura da coleção parou: " + std::string(error.what());
  }
  try {
    summary.Tracks = tracks ? *tracks : store.TrackCount();
  } catch (const std::exception&) {
  }
  return summary;
}

namespace {

// Scans over `store`, opening it at `databasePath` first unless it is open there already (a
// notice of opening goes to OnNotice). A collection opened read-only is not kept open: the next
// scan tries again.
ScanSummary ScanOpened(std::unique_ptr<CollectionStore>& store, const std::string& databasePath,
                       const std::atomic<bool>& cancel, const ScanListener& listener) {
  try {
    if (store == nullptr || store->Path() != databasePath) {
      store.reset();
      store = std::make_unique<CollectionStore>(databasePath);
      if (!store->Notice().empty()) Notify(listener, store->Notice());
    }
    ScanSummary summary = ScanCollection(*store, cancel, listener);
    if (store->ReadOnly()) store.reset();
    return summary;
  } catch (const std::exception& error) {
    store.reset();
    ScanSummary summary;
    summary.Failure = error.what();
    return summary;
  }
}

}  // namespace

ScanSummary ScanCollection(const std::string& databasePath, const std::atomic<bool>& cancel,
                           const ScanListener& listener) {
  std::unique_ptr<CollectionStore> store;
  return ScanOpened(store, databasePath, cancel, listener);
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
    const ScanSummary summary = ScanOpened(store_, databasePath, cancel_, listener);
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
