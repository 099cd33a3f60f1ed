/*
 * Runs the analysis service on a fake analysis and checks what is delivered, in what order and at
 * what thread priority. Seen is filled on the worker threads under its mutex; the tests that read
 * it do so without the lock, after WaitUntilIdle. Results wait until the virtual scheduler is
 * advanced, which runs the delivery callback on the test's own thread. HeldWorker keeps a lone
 * worker busy on one track while a test rearranges the queue behind it.
 */
#include "analysis/analysis_service.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/virtual_scheduler.h"

namespace turnova {
namespace {

// What the fake analysis saw: the order of the tracks and how each worker was scheduled.
struct Seen {
  std::mutex mutex;
  std::vector<std::string> order;
  std::vector<bool> lowestPriority;

  TrackAnalysis Analyse(const std::string& path) {
    const bool idle = sched_getscheduler(0) == SCHED_IDLE;
    // On Linux the nice value belongs to the thread, so the kernel's thread id is passed; either
    // this or the idle policy counts as lowest.
    const bool nice19 = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))) == 19;
    std::lock_guard lock(mutex);
    order.push_back(path);
    lowestPriority.push_back(idle || nice19);
    TrackAnalysis analysis;
    // The size is taken after the push: the first track gets 101, the second 102, so a delivered
    // result is above 100.
    analysis.Bpm = 100 + static_cast<double>(order.size());
    return analysis;
  }
};

TEST(AnalysisService, HandsEachResultToTheMainThreadThroughTheScheduler) {
  VirtualScheduler scheduler;
  Seen seen;
  std::vector<std::string> delivered;
  const std::thread::id mainThread = std::this_thread::get_id();
  bool allOnMainThread = true;
  AnalysisService service(
      scheduler,
      [&](const std::string& path, const TrackAnalysis& analysis) {
        allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
        EXPECT_GT(analysis.Bpm, 100);
        delivered.push_back(path);
      },
      3, [&](const std::string& path) { return seen.Analyse(path); });
  // b.mp3 is given twice but counts once: four paths, three results.
  service.Enqueue({"a.mp3", "b.mp3", "c.mp3", "b.mp3"});
  service.WaitUntilIdle();
  // Idle means the workers have finished; the results still count as remaining until they are
  // delivered.
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(service.Remaining(), 3u);

  scheduler.advance(AnalysisService::kDeliveryMs);
  EXPECT_EQ(delivered.size(), 3u);
  EXPECT_TRUE(allOnMainThread);
  EXPECT_EQ(service.Remaining(), 0u);
  EXPECT_EQ(service.Delivered(), 3u);
  // Nothing left to deliver: the service stops asking the scheduler.
  scheduler.advance(AnalysisService::kDeliveryMs);
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// One worker whose analysis of `held` waits, once begun, until Release.
struct HeldWorker {
  // `held` may be analysed only once, since the latch starts at one, and Release must come before
  // WaitUntilIdle, which would otherwise wait forever.
  explicit HeldWorker(const std::string& held)
      : service(
            scheduler, [](const std::string&, const TrackAnalysis&) {}, 1,
            [this, held](const std::string& path) {
              if (path == held) {
                started.count_down();
                released.wait();
              }
              return seen.Analyse(path);
            }) {}
  void Release() { release.set_value(); }

  VirtualScheduler scheduler;
  Seen seen;
  std::latch started{1};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Declared last, so it is built after the members its worker uses and destroyed before them.
  AnalysisService service;
};

TEST(AnalysisService, ATrackLoadedIntoADeckIsAnalysedFirst) {
  HeldWorker worker("first.mp3");
  worker.service.Enqueue({"first.mp3"});
  // Without this wait first.mp3 could still be queued, and deck.mp3 would overtake it.
  worker.started.wait();
  worker.service.Enqueue({"b.mp3", "c.mp3", "deck.mp3"});
  worker.service.AnalyseFirst("deck.mp3");
  worker.Release();
  worker.service.WaitUntilIdle();
  EXPECT_EQ(worker.seen.order,
            (std::vector<std::string>{"first.mp3", "deck.mp3", "b.mp3", "c.mp3"}));
}

TEST(AnalysisService, ATrackAskedForFirstWhileItIsAnalysedIsNotAnalysedAgain) {
  HeldWorker worker("deck.mp3");
  worker.service.Enqueue({"deck.mp3", "b.mp3"});
  worker.started.wait();
  // The worker already holds deck.mp3 here, so the request must not queue it a second time.
  worker.service.AnalyseFirst("deck.mp3");
  worker.Release();
  worker.service.WaitUntilIdle();
  EXPECT_EQ(worker.seen.order, (std::vector<std::string>{"deck.mp3", "b.mp3"}));
}

TEST(AnalysisService, WorkersRunAtTheLowestPriority) {
  VirtualScheduler scheduler;
  Seen seen;
  AnalysisService service(
      scheduler, [](const std::string&, const TrackAnalysis&) {}, 2,
      [&](const std::string& path) { return seen.Analyse(path); });
  service.Enqueue({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
  service.WaitUntilIdle();
  ASSERT_EQ(seen.lowestPriority.size(), 4u);
  for (const bool lowest : seen.lowestPriority) EXPECT_TRUE(lowest);
  // The test's own thread keeps its priority.
  EXPECT_NE(sched_getscheduler(0), SCHED_IDLE);
}

}  // namespace
}  // namespace turnova
