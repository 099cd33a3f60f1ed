/*
 * Analyses the given files on several threads and prints one tab-separated row for each success.
 * Workers claim file indices from a shared atomic counter and put each result into its own slot,
 * while the main thread takes the slots in command-line order. A slow early file therefore delays
 * the later rows but not the other workers. A result that carries a failure becomes a line on
 * standard error and makes the exit status 1.
 */
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/musical_key.h"
#include "analysis/track_analyser.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"

namespace turnova::tool {

namespace {

// Results filled by the workers in any order and printed by the main thread in the order the
// files were given, each as soon as those before it are done.
class ResultsInOrder {
 public:
  explicit ResultsInOrder(std::size_t count) : results_(count) {}

  void Put(std::size_t index, TrackAnalysis analysis) {
    {
      std::lock_guard lock(mutex_);
      results_[index] = std::move(analysis);
    }
    // One wake-up is enough because only the main thread waits. If the result is for another
    // index, its predicate sends it back to sleep.
    ready_.notify_one();
  }

  TrackAnalysis Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return results_[index].has_value(); });
    TrackAnalysis analysis = std::move(*results_[index]);
    // Moving the value out leaves the optional engaged, so the reset empties the slot. Each index
    // is taken once; a second Take would wait for another Put.
    results_[index].reset();
    return analysis;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::optional<TrackAnalysis>> results_;
};

std::string Decimal(const std::optional<double>& value, const char* format) {
  if (!value) return "-";
  char text[64];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

void PrintRow(const std::string& file, const TrackAnalysis& analysis) {
  const std::string key = analysis.Key ? KeyName(*analysis.Key) : "-";
  const std::string wheel = analysis.Key ? WheelName(*analysis.Key) : "-";
  std::printf("%s\t%.2f\t%.0f\t%s\t%s\t%s\t%s\t%.0f\t%.0f\n", file.c_str(), analysis.Bpm,
              analysis.FirstBeatMs, key.c_str(), wheel.c_str(),
              Decimal(analysis.Lufs, "%.2f").c_str(), Decimal(analysis.PeakDbtp, "%.2f").c_str(),
              analysis.StartMs, analysis.EndMs);
}

}  // namespace

int RunAnalyze(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--jobs"}, {});
  const std::vector<std::string>& files = arguments.positional();
  if (files.empty()) throw std::invalid_argument("at least one FILE is needed");
  const long long jobs = arguments.integer("--jobs", 1);
  if (jobs < 1 || jobs > 1024) throw std::invalid_argument("--jobs takes 1 to 1024");

  ResultsInOrder results(files.size());
  std::atomic<std::size_t> next{0};
  // Declared after the results and the counter, so the threads are joined before either is
  // destroyed, also when an exception leaves the function.
  std::vector<std::jthread> workers;
  const auto workerCount = std::min<std::size_t>(static_cast<std::size_t>(jobs), files.size());
  for (std::size_t w = 0; w < workerCount; ++w) {
    workers.emplace_back([&] {
      // Each increment gives an index to one worker only. With 3 files and 2 workers, the indices
      // 3 and 4 end the two loops and the counter stops at 5.
      for (std::size_t i = next++; i < files.size(); i = next++)
        results.Put(i, AnalyseFile(files[i]));
    });
  }

  std::printf("file\tbpm\tfirst_beat_ms\tkey\twheel\tlufs\tpeak_dbtp\tstart_ms\tend_ms\n");
  int status = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TrackAnalysis analysis = results.Take(i);
    if (!analysis.Failure.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "turnova-tool: %s: não analisada: %s\n", files[i].c_str(),
                   analysis.Failure.c_str());
      status = 1;
      continue;
    }
    PrintRow(files[i], analysis);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace turnova::tool
