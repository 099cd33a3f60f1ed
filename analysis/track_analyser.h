#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/stream_analyser.h"
#include "analysis/track_analysis.h"

namespace turnova {

// Every part of a track's analysis, fresh for one track.
std::vector<std::unique_ptr<StreamAnalyser>> MakeAnalysers();

// Decodes the file once through the engine's reader into `run`, started on the file's format,
// block by block, until its end or until `stop` is set. Returns why it cannot be analysed (its
// format, no audio at all, stopped), else an empty string; raises the reader's failure. The
// decoders must be initialised.
std::string FeedFile(const std::string& path, AnalysisRun& run,
                     const std::atomic<bool>* stop = nullptr);

// Feeds every part of the analysis the file (FeedFile). A file that cannot be analysed gets its
// reason in Failure.
TrackAnalysis AnalyseFile(const std::string& path, const std::atomic<bool>* stop = nullptr);

// Why FeedFile stopped before the file's end.
constexpr char kAnalysisStopped[] = "análise interrompida";

// Analyses a track the first time it is looked up and remembers the result for the next time,
// as long as the file keeps its size and time of change. Safe to use from several threads.
class AnalysingTrackSource : public TrackAnalysisSource {
 public:
  std::optional<TrackAnalysis> Lookup(const std::string& path) const override;

 private:
  struct Entry {
    std::string stamp;
    TrackAnalysis analysis;
  };
  mutable std::mutex mutex_;
  mutable std::map<std::string, Entry> cache_;
};

}  // namespace turnova
