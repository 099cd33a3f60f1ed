/*
 * Runs one decoding pass over a file and hands its blocks to an AnalysisRun that holds the
 * analysers. FeedFile reports refusals as text and lets the reader's exceptions through;
 * AnalyseFile turns both into a Failure. AnalysingTrackSource puts a cache in front, keyed by path
 * and checked against a stamp of the file's size and modification time.
 */
#include "analysis/track_analyser.h"

#include <sys/stat.h>

#include <exception>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/audible_span.h"
#include "analysis/key_analyser.h"
#include "analysis/loudness_analyser.h"
#include "analysis/tempo_analyser.h"
#include "analysis/true_peak.h"
#include "engine/audioio.h"

namespace turnova {

namespace {

// The reader's failures carry a code, a carriage return and the explanation.
std::string ReaderReason(const std::exception& error) {
  std::string text = error.what();
  const auto cr = text.find('\r');
  // Without a carriage return the whole message is kept.
  if (cr != std::string::npos) text = text.substr(cr + 1);
  return "o arquivo não pôde ser lido (" + text + ")";
}

// What tells two versions of a file apart without reading it; empty when it cannot be seen.
std::string FileStamp(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
         std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

std::vector<std::unique_ptr<StreamAnalyser>> MakeAnalysers() {
  std::vector<std::unique_ptr<StreamAnalyser>> analysers;
  analysers.push_back(std::make_unique<TempoAnalyser>());
  analysers.push_back(std::make_unique<KeyAnalyser>());
  analysers.push_back(std::make_unique<LoudnessAnalyser>());
  analysers.push_back(std::make_unique<TruePeakAnalyser>());
  analysers.push_back(std::make_unique<AudibleSpanAnalyser>());
  return analysers;
}

std::string FeedFile(const std::string& path, AnalysisRun& run, const std::atomic<bool>* stop) {
  TAudioFileReader reader(path);
  // The run has to know the format before the first block; a non-empty answer is its reason for
  // refusing.
  if (std::string refused = run.Start(reader.Format()); !refused.empty()) return refused;
  std::vector<std::uint8_t> block(AnalysisRun::kBlockFrames * reader.Format().nBlockAlign);
  bool heard = false;
  while (const std::uint32_t got =
             reader.Read(block.data(), static_cast<std::uint32_t>(block.size()))) {
    // Checked once per block, so a stop takes effect within one read. Relaxed order is enough, as
    // the flag guards no other data.
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return kAnalysisStopped;
    run.FeedPcm(block.data(), got);
    heard = true;
  }
  return heard ? std::string() : "o arquivo não tem áudio";
}

TrackAnalysis AnalyseFile(const std::string& path, const std::atomic<bool>* stop) {
  TrackAnalysis failed;
  try {
    // Made anew for each file, since analysers gather state over a track.
    AnalysisRun run(MakeAnalysers());
    failed.Failure = FeedFile(path, run, stop);
    if (!failed.Failure.empty()) return failed;
    return run.Finish();
  } catch (const std::exception& error) {
    failed.Failure = ReaderReason(error);
    return failed;
  }
}

std::optional<TrackAnalysis> AnalysingTrackSource::Lookup(const std::string& path) const {
  // Taken before the analysis: if the file changes meanwhile, the result is stored under the old
  // stamp and the next lookup analyses it again.
  const std::string stamp = FileStamp(path);
  {
    std::lock_guard lock(mutex_);
    const auto known = cache_.find(path);
    if (known != cache_.end() && known->second.stamp == stamp) return known->second.analysis;
  }
  // The lock is not held here, so other lookups go on during a long analysis. Two threads missing
  // the same path may both analyse it; the later one to finish replaces the entry.
  TrackAnalysis analysis = AnalyseFile(path);
  std::lock_guard lock(mutex_);
  // Failed analyses are remembered too.
  cache_[path] = Entry{stamp, analysis};
  return analysis;
}

}  // namespace turnova
