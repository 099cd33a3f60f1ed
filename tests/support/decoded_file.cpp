/*
 * Decodes an audio file through the analysis's own reader and conversion, with a single part that
 * measures nothing and passes the blocks on to the caller's callbacks. AnalyseFile builds on
 * DecodeFile: it wraps an analyser in two such callbacks, then asks it for its result once the
 * file has gone through.
 */
#include "tests/support/decoded_file.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/track_analyser.h"

namespace turnova {
namespace {

// Hands the frames the analysis run converted and folded to the sink.
class SinkPart : public StreamAnalyser {
 public:
  explicit SinkPart(const DecodedBlockSink& sink) : sink_(sink) {}
  void Start(double rate, int channels) override { sink_.Start(rate, channels); }
  void Feed(const float* interleaved, const float* mono, std::size_t frames) override {
    sink_.Block(interleaved, mono, frames);
  }
  void Finish(TrackAnalysis&) override {}

 private:
  // Borrowed, not copied: the sink must outlive the part, which holds because the run lives inside
  // DecodeFile's call.
  const DecodedBlockSink& sink_;
};

}  // namespace

void DecodeFile(const std::string& path, const DecodedBlockSink& sink) {
  std::vector<std::unique_ptr<StreamAnalyser>> parts;
  parts.push_back(std::make_unique<SinkPart>(sink));
  AnalysisRun run(std::move(parts));
  // A refusal comes back as text, and empty text means the file was accepted.
  if (const std::string refused = FeedFile(path, run); !refused.empty()) {
    throw std::runtime_error(path + ": " + refused);
  }
}

TrackAnalysis AnalyseFile(const std::string& path, StreamAnalyser& analyser) {
  DecodeFile(path, {[&](double rate, int channels) { analyser.Start(rate, channels); },
                    [&](const float* interleaved, const float* mono, std::size_t frames) {
                      analyser.Feed(interleaved, mono, frames);
                    }});
  TrackAnalysis result;
  // Not reached when DecodeFile throws, so a refused file gives no result.
  analyser.Finish(result);
  return result;
}

}  // namespace turnova
