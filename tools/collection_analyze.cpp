/*
 * Runs the collection's analysis to its end on the calling thread, alternating between waiting for
 * the workers and advancing virtual time, and turns the final progress into an exit status.
 */
#include "tools/collection_analyze.h"

#include <cstdio>
#include <string>

#include "library/collection_analysis.h"
#include "platform/virtual_scheduler.h"

namespace turnova::tool {

int AnalyseCollection(CollectionStore& store, int jobs) {
  // The tool has no event loop: the results come to this thread when its scheduler advances.
  VirtualScheduler scheduler;
  CollectionAnalysis run(store, scheduler,
                         {[](const std::string& path, const TrackAnalysis& analysis) {
                            if (analysis.Failure.empty()) return;
                            std::fprintf(stderr, "turnova-tool: %s: não analisada: %s\n",
                                         path.c_str(), analysis.Failure.c_str());
                          },
                          nullptr},
                         jobs);
  run.AnalyseCollection();
  // Both steps are needed: waiting lets the workers finish, and only the advance brings their
  // results here and moves the progress on.
  while (run.Progress().Running()) {
    run.Service().WaitUntilIdle();
    scheduler.advance(AnalysisService::kDeliveryMs);
  }
  const CollectionAnalysisProgress& progress = run.Progress();
  std::fprintf(stderr, "%s\n", AnalysisProgressText(progress).c_str());
  // A non-empty Stopped gives 1 even when Failed is 0.
  return progress.Failed > 0 || !progress.Stopped.empty() ? 1 : 0;
}

}  // namespace turnova::tool
