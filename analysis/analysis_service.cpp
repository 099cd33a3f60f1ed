/*
 * Runs track analyses on low-priority worker threads and brings the results back through the
 * scheduler. A path moves from waiting_ to running_, and its result then lands in finished_; the
 * mutex guards all three. A timer empties finished_ in batches and rearms itself while work
 * remains, so workers never call the receiver themselves.
 */
#include "analysis/analysis_service.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "analysis/track_analyser.h"

namespace turnova {

int DefaultAnalysisWorkers() {
  // The core count is 0 when unknown, which gives one worker, as a single core does; 8 cores give
  // 7.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? static_cast<int>(cores) - 1 : 1;
}

bool LowerThisThreadsPriority() {
  sched_param parameters{};
  if (sched_setscheduler(0, SCHED_IDLE, &parameters) == 0) return true;
  // On Linux a nice value belongs to the thread its id names.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
  return false;
}

AnalysisService::AnalysisService(Scheduler& scheduler, Deliver deliver, int workers,
                                 Analyse analyse)
    : scheduler_(scheduler),
      deliver_(std::move(deliver)),
      analyse_(analyse ? std::move(analyse) : Analyse([this](const std::string& path) {
        return AnalyseFile(path, &cancelled_);
      })) {
  // Threads start in the body, once every member they use is initialised. A count of zero or less
  // still gives one worker.
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { Work(); });
}

AnalysisService::~AnalysisService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  cancelled_.store(true, std::memory_order_relaxed);
  wake_.notify_all();
  // Clearing the jthreads joins them, so no worker touches the members after this. It must follow
  // the stop flag and the wake-up, or sleeping workers would never return.
  workers_.clear();
  // The pending callback holds this object's pointer and must not outlive it.
  if (deliveryScheduled_) scheduler_.cancel(delivery_);
}

void AnalysisService::Enqueue(const std::vector<std::string>& paths) {
  {
    std::lock_guard lock(mutex_);
    for (const std::string& path : paths) {
      if (std::find(waiting_.begin(), waiting_.end(), path) == waiting_.end()) {
        waiting_.push_back(path);
      }
    }
  }
  wake_.notify_all();
  ScheduleDelivery();
}

void AnalysisService::AnalyseFirst(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    if (std::find(running_.begin(), running_.end(), path) != running_.end()) return;
    const auto known = std::find(waiting_.begin(), waiting_.end(), path);
    if (known != waiting_.end()) waiting_.erase(known);
    waiting_.push_front(path);
  }
  wake_.notify_one();
  ScheduleDelivery();
}

void AnalysisService::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return waiting_.empty() && running_.empty(); });
}

std::size_t AnalysisService::Remaining() const {
  std::lock_guard lock(mutex_);
  return waiting_.size() + running_.size() + finished_.size();
}

void AnalysisService::Work() {
  LowerThisThreadsPriority();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    const std::string path = waiting_.front();
    waiting_.pop_front();
    running_.push_back(path);
    lock.unlock();
    // The lock is released during the analysis, so other workers and the main thread can use the
    // queues.
    TrackAnalysis analysis = analyse_(path);
    lock.lock();
    // Searched for again because other workers may have shifted the entries meanwhile.
    running_.erase(std::find(running_.begin(), running_.end(), path));
    finished_.emplace_back(path, std::move(analysis));
    if (waiting_.empty() && running_.empty()) idle_.notify_all();
  }
}

void AnalysisService::ScheduleDelivery() {
  if (deliveryScheduled_) return;
  deliveryScheduled_ = true;
  delivery_ = scheduler_.callAfter(kDeliveryMs, [this] {
    // Cleared first, so that DeliverResults can schedule the next round.
    deliveryScheduled_ = false;
    DeliverResults();
  });
}

void AnalysisService::DeliverResults() {
  std::vector<std::pair<std::string, TrackAnalysis>> results;
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    results.swap(finished_);
    // Read under the same lock as the swap: a worker moves its track from running_ to finished_ in
    // one hold, so a result missed here still counts as more.
    more = !waiting_.empty() || !running_.empty();
  }
  for (const auto& [path, analysis] : results) {
    ++delivered_;
    // Called without the lock, so the receiver may call Enqueue or Remaining, which take it.
    deliver_(path, analysis);
  }
  if (more) ScheduleDelivery();
}

}  // namespace turnova
