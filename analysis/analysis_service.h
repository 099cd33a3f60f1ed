#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/track_analysis.h"
#include "platform/scheduler.h"

namespace turnova {

// All cores but one, at least one.
int DefaultAnalysisWorkers();

// Puts the calling thread at the lowest priority the system gives: SCHED_IDLE, else nice 19.
// Returns whether SCHED_IDLE was granted.
bool LowerThisThreadsPriority();

// Analyses tracks in the background on worker threads at the lowest priority, so the sound never
// waits for it. Each result is handed to the main thread through the scheduler, where `deliver`
// receives it. A track asked for first (one loaded into a deck) goes before the others. Its
// functions are called on the main thread, the scheduler's.
class AnalysisService {
 public:
  using Analyse = std::function<TrackAnalysis(const std::string& path)>;
  using Deliver = std::function<void(const std::string& path, const TrackAnalysis& analysis)>;

  // How often the main thread takes the results the workers left.
  static constexpr std::uint32_t kDeliveryMs = 200;

  AnalysisService(Scheduler& scheduler, Deliver deliver, int workers = DefaultAnalysisWorkers(),
                  Analyse analyse = nullptr);
  // Stops the workers; the tracks they are analysing stop where they are (with the default
  // analysis), and the rest is dropped.
  ~AnalysisService();
  AnalysisService(const AnalysisService&) = delete;
  AnalysisService& operator=(const AnalysisService&) = delete;

  // Tracks to analyse after those already waiting; one waiting already keeps its place.
  void Enqueue(const std::vector<std::string>& paths);
  // The track goes before every other waiting one; one being analysed is not analysed again.
  void AnalyseFirst(const std::string& path);
  // Waits on the calling thread until no track waits or is being analysed (for a tool that has
  // no event loop; then one advance of its scheduler delivers everything).
  void WaitUntilIdle();

  // For the progress shown: tracks waiting or being analysed, and results delivered so far.
  std::size_t Remaining() const;
  std::size_t Delivered() const { return delivered_; }

 private:
  void Work();
  void ScheduleDelivery();
  void DeliverResults();

  Scheduler& scheduler_;
  Deliver deliver_;
  Analyse analyse_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::string> waiting_;
  // The tracks being analysed.
  std::vector<std::string> running_;
  std::vector<std::pair<std::string, TrackAnalysis>> finished_;
  bool stopping_ = false;
  // Touched on the main thread only.
  bool deliveryScheduled_ = false;
  Scheduler::Handle delivery_ = 0;
  std::size_t delivered_ = 0;
  // Set as the service goes: the default analysis stops reading its file.
  std::atomic<bool> cancelled_{false};
  std::vector<std::jthread> workers_;
};

}  // namespace turnova
