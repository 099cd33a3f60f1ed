#include "tools/collection_analyze.h"

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis_service.h"
#include "platform/virtual_scheduler.h"

namespace turnova::tool {

namespace {

// Tracks handed to the workers at a time: the results of one batch are stored before the next
// is asked for, so an interrupted run keeps what it did.
constexpr std::size_t kTracksPerJob = 8;

}  // namespace

int AnalyseCollection(CollectionStore& store, int jobs) {
  // The tool has no event loop: the results come to this thread when its scheduler advances.
  VirtualScheduler scheduler;
  std::size_t analysed = 0, failed = 0, unstored = 0;
  AnalysisService service(
      scheduler,
      [&](const std::string& path, const TrackAnalysis& analysis) {
        if (!store.WriteAnalysis(path, analysis)) {
          ++unstored;
          return;
        }
        if (analysis.Failure.empty()) {
          ++analysed;
        } else {
          ++failed;
          std::fprintf(stderr, "turnova-tool: %s: não analisada: %s\n", path.c_str(),
                       analysis.Failure.c_str());
        }
      },
      jobs);
  for (;;) {
    const std::vector<std::string> batch =
        store.TracksToAnalyse(kTracksPerJob * static_cast<std::size_t>(jobs));
    if (batch.empty()) break;
    const std::size_t before = analysed + failed;
    service.Enqueue(batch);
    service.WaitUntilIdle();
    scheduler.advance(AnalysisService::kDeliveryMs);
    // A batch none of whose results could be stored would come back for ever.
    if (analysed + failed == before) break;
  }
  std::fprintf(stderr, "%zu faixas analisadas, %zu não analisadas\n", analysed, failed + unstored);
  return failed + unstored > 0 ? 1 : 0;
}

}  // namespace turnova::tool
