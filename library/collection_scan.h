#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/timer.h"

namespace turnova {

class CollectionStore;
class Scheduler;

// How far a scan has come: files looked at of those found so far.
struct ScanProgress {
  std::int64_t Done = 0;
  std::int64_t Total = 0;
};

// The progress as the window shows it: "Lendo 1234 de 20000".
std::string ScanProgressText(const ScanProgress& progress);

// What a scan did. Tracks counts the collection's tracks once it ended.
struct ScanSummary {
  std::int64_t Tracks = 0;
  std::int64_t Added = 0;
  std::int64_t Updated = 0;
  std::int64_t Removed = 0;
  bool Cancelled = false;
  // Why the scan stopped before its end (a full disk, a collection that cannot be written); what
  // it had committed stays. Empty when it ran to its end or was cancelled.
  std::string Failure;
};

// What a scan reports while it runs, on the thread that runs it.
struct ScanListener {
  std::function<void(const ScanProgress&)> OnProgress;
  // A folder that cannot be read, a file that cannot be read or is left out, a folder whose file
  // system is missing: each is told once, with its reason.
  std::function<void(const std::string&)> OnNotice;
};

// Scans every folder of the collection at `databasePath` on the calling thread: recursively,
// hidden files and folders left out, symbolic links followed but never in a loop. A file whose
// size and modification time are unchanged is not opened again; a changed one is read again; a
// removed one is dropped, except under a folder that is missing altogether (an unplugged drive
// keeps its tracks). Commits in batches, so a kill loses only the batch under way and the next
// scan goes on from what was committed. Stops soon after `cancel` becomes true.
// Opens the collection at `databasePath` for itself (a notice of opening goes to OnNotice).
ScanSummary ScanCollection(const std::string& databasePath, const std::atomic<bool>& cancel,
                           const ScanListener& listener);
// The same over a collection the caller opened, on the caller's thread. While the folders are
// walked the scan reads `store` on a thread of its own: the listener must not use it.
ScanSummary ScanCollection(CollectionStore& store, const std::atomic<bool>& cancel,
                           const ScanListener& listener);

// What the window is told of a background scan, on the main thread.
struct CollectionScanEvents {
  std::function<void(const ScanProgress&)> OnProgress;
  std::function<void(const std::string&)> OnNotice;
  std::function<void(const ScanSummary&)> OnFinished;
};

// A scan on a worker thread. What it reports is handed to the main thread by a timer of the
// scheduler, in the order it happened; OnFinished comes last.
class CollectionScan {
 public:
  // How often the main thread picks up what the worker reported.
  static constexpr std::uint32_t kDeliveryIntervalMs = 100;

  CollectionScan(Scheduler& scheduler, CollectionScanEvents events);
  // Cancels a scan under way and waits for its worker.
  ~CollectionScan();
  CollectionScan(const CollectionScan&) = delete;
  CollectionScan& operator=(const CollectionScan&) = delete;

  // Starts scanning the collection at `databasePath`; nothing while a scan runs already. The
  // collection is opened for the worker by the first scan and stays open for the next.
  void Start(const std::string& databasePath);
  // Asks the scan under way to stop; it reports OnFinished with Cancelled.
  void Cancel();
  // A scan was started and its OnFinished has not been delivered yet.
  bool Running() const { return running_; }
  // Waits for the worker to end (what it reported is still delivered by the timer).
  void WaitForWorker();

 private:
  struct Mailbox;
  void deliver();

  CollectionScanEvents events_;
  Timer delivery_;
  std::shared_ptr<Mailbox> mailbox_;
  std::atomic<bool> cancel_{false};
  // The worker's own connection to the collection, opened by the first scan and kept for the
  // next ones, so a rescan does not open the file and check it for damage again.
  std::unique_ptr<CollectionStore> store_;
  std::thread worker_;
  bool running_ = false;
};

}  // namespace turnova
