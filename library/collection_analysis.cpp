/*
 * Feeds the collection's unanalysed tracks to background workers in small batches and stores each
 * result as it returns. AnalyseCollection counts what is left and hands out the first batch; each
 * result then enters Store, which writes it, updates the progress and calls HandOutMore for the
 * next. An exception from the collection store is kept in progress_.Stopped, which is not cleared
 * afterwards and blocks further writes and batches.
 */
#include "library/collection_analysis.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace turnova {

// Stopped is tested first because Running() is false for a stopped run too, which would otherwise
// read as finished.
std::string AnalysisProgressText(const CollectionAnalysisProgress& progress) {
  if (!progress.Stopped.empty()) return "Análise interrompida: " + progress.Stopped;
  if (progress.Running()) {
    return "Analisando " + std::to_string(progress.Done) + " de " + std::to_string(progress.Total);
  }
  return std::to_string(progress.Done - progress.Failed) + " faixas analisadas, " +
         std::to_string(progress.Failed) + " não analisadas";
}

CollectionAnalysis::CollectionAnalysis(CollectionStore& store, Scheduler& scheduler, Events events,
                                       int workers, AnalysisService::Analyse analyse)
    : store_(store),
      events_(std::move(events)),
      batch_(kTracksPerWorker * static_cast<std::size_t>(std::max(1, workers))),
      service_(std::make_unique<AnalysisService>(
          scheduler,
          [this](const std::string& path, const TrackAnalysis& analysis) { Store(path, analysis); },
          workers, std::move(analyse))) {}

void CollectionAnalysis::AnalyseCollection() {
  if (store_.ReadOnly() || !progress_.Stopped.empty()) return;
  std::size_t left = 0;
  try {
    left = static_cast<std::size_t>(store_.CountTracksToAnalyse());
  } catch (const std::exception& error) {
    progress_.Stopped = error.what();
    Tell();
    return;
  }
  // A run that had ended starts over from nothing; one under way takes the new tracks in.
  if (!progress_.Running()) progress_ = {};
  // Tracks being analysed are still among those left, as their results are not stored yet.
  progress_.Total = progress_.Done + left;
  HandOutMore();
  Tell();
}

// The path is not entered in handed_, so unless a batch also holds it, its result counts only when
// the store accepts it.
void CollectionAnalysis::AnalyseFirst(const std::string& path) { service_->AnalyseFirst(path); }

void CollectionAnalysis::Store(const std::string& path, const TrackAnalysis& analysis) {
  const bool handed = handed_.erase(path) > 0;
  bool stored = false;
  if (!store_.ReadOnly() && progress_.Stopped.empty()) {
    try {
      stored = store_.WriteAnalysis(path, analysis);
    } catch (const std::exception& error) {
      progress_.Stopped = error.what();
    }
  }
  // A track handed out but stored no more was taken out of the collection meanwhile.
  if (stored || handed) {
    ++progress_.Done;
    if (!stored || !analysis.Failure.empty()) ++progress_.Failed;
    // A track stored beyond the count would push Done past Total: 300 of 300 becomes 301 of 301.
    progress_.Total = std::max(progress_.Total, progress_.Done);
  }
  if (events_.Analysed) events_.Analysed(path, analysis);
  // Comes before Tell so that a failure to fetch the next batch is reported at once.
  HandOutMore();
  if (stored || handed || !progress_.Stopped.empty()) Tell();
}

void CollectionAnalysis::HandOutMore() {
  if (!progress_.Running() || handed_.size() > batch_ / 2) return;
  std::vector<std::string> paths;
  try {
    // Tracks still out have no stored result and may be listed again, so they are requested on top
    // of the batch: with 2 workers and 8 out, 24 are requested, leaving at least 16 new ones if
    // that many exist.
    paths = store_.TracksToAnalyse(handed_.size() + batch_);
  } catch (const std::exception& error) {
    progress_.Stopped = error.what();
    return;
  }
  std::vector<std::string> fresh;
  for (std::string& path : paths) {
    if (handed_.insert(path).second) fresh.push_back(std::move(path));
  }
  if (!fresh.empty()) service_->Enqueue(fresh);
}

void CollectionAnalysis::Tell() {
  if (events_.Progress) events_.Progress(progress_);
}

}  // namespace turnova
