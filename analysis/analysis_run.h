#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/stream_analyser.h"
#include "analysis/track_analysis.h"
#include "engine/wave_format.h"

namespace turnova {

// One track's analysis while its frames stream in: each block is converted to float, folded to
// mono and handed to every part in turn. It holds one block at a time, never the track.
class AnalysisRun {
 public:
  explicit AnalysisRun(std::vector<std::unique_ptr<StreamAnalyser>> analysers);

  // The stream's own format. Returns the reason it cannot be analysed (integer PCM of 8 to 32
  // bits, 1 to kMaxChannels channels, a rate in kMinRate..kMaxRate), or an empty string and
  // starts every part.
  std::string Start(const WAVEFORMATEX& format);
  // Whole frames of the PCM given to Start; a trailing partial frame is dropped.
  void FeedPcm(const std::uint8_t* bytes, std::size_t size);
  // Frames already in float (-1..1), interleaved with the channel count given to Start.
  void FeedFloat(const float* interleaved, std::size_t frames);
  TrackAnalysis Finish();

  static constexpr int kMaxChannels = 32;
  static constexpr std::uint32_t kMinRate = 4000;
  static constexpr std::uint32_t kMaxRate = 768000;
  // The frames converted at a time.
  static constexpr std::size_t kBlockFrames = 4096;

 private:
  std::vector<std::unique_ptr<StreamAnalyser>> analysers_;
  WAVEFORMATEX format_{};
  std::vector<float> interleaved_;
  std::vector<float> mono_;
};

}  // namespace turnova
