#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "analysis/analysis_service.h"
#include "analysis/track_analysis.h"
#include "library/collection_store.h"

namespace turnova {

// How far the background analysis of the collection has come since it last started over.
struct CollectionAnalysisProgress {
  // Tracks of the collection analysed and stored, failures among them, of the tracks it had to
  // analyse.
  std::size_t Done = 0;
  std::size_t Failed = 0;
  std::size_t Total = 0;
  // Why results can no longer be stored (the collection went read-only, the disk is full); the
  // analysis has stopped then.
  std::string Stopped;

  bool Running() const { return Stopped.empty() && Done < Total; }
};

// The progress as the window shows it: "Analisando 12 de 300" while it runs, then "298 faixas
// analisadas, 2 não analisadas", or "Análise interrompida: REASON".
std::string AnalysisProgressText(const CollectionAnalysisProgress& progress);

// The collection's tracks analysed in the background: those without results, or with results of
// an older analyser, go to the analysis service a batch at a time, and each result is stored as
// it comes back, a failure's reason too, so the track is not tried again. A track asked for
// first (one loaded into a deck) goes before them, whether the collection holds it or not. Its
// functions are called on the scheduler's thread, where the results are stored.
class CollectionAnalysis {
 public:
  struct Events {
    // A track's result, once stored (a track the collection does not hold is not stored).
    std::function<void(const std::string& path, const TrackAnalysis& analysis)> Analysed;
    // The progress changed.
    std::function<void(const CollectionAnalysisProgress& progress)> Progress;
  };

  CollectionAnalysis(CollectionStore& store, Scheduler& scheduler, Events events,
                     int workers = DefaultAnalysisWorkers(),
                     AnalysisService::Analyse analyse = nullptr);

  // Looks for the tracks left to analyse, at the start and after a scan added some, and goes
  // on with them. Nothing is analysed for a read-only collection, which cannot keep results.
  void AnalyseCollection();
  // The track goes before every other.
  void AnalyseFirst(const std::string& path);

  const CollectionAnalysisProgress& Progress() const { return progress_; }
  // The workers' service (a tool without an event loop waits on it).
  AnalysisService& Service() { return *service_; }

  // Tracks handed to the workers at a time, per worker: the next batch is asked of the
  // collection once they are back, so a stopped console keeps what was done.
  static constexpr std::size_t kTracksPerWorker = 8;

 private:
  void Store(const std::string& path, const TrackAnalysis& analysis);
  void HandOutMore();
  void Tell();

  CollectionStore& store_;
  Events events_;
  std::size_t batch_;
  CollectionAnalysisProgress progress_;
  // The collection's tracks handed to the workers whose results have not come back.
  std::set<std::string> handed_;
  std::unique_ptr<AnalysisService> service_;
};

}  // namespace turnova
