// Fuzz target of a track's analysis from its decoded stream: any format the reader can give
// (8 to 32-bit PCM, 1 to 32 channels, 4 to 768 kHz), fed in blocks of any size, then finished.
//
// What must hold: nothing crashes or reads out of bounds, and the results make sense: a key is
// one of the 24, loudness and peak are numbers, and the audible span lies within the stream.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "analysis/analysis_run.h"
#include "analysis/track_analyser.h"
#include "engine/wave_file.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using turnova::AnalysisRun;
  if (size < 6) return 0;
  const std::uint32_t rate =
      AnalysisRun::kMinRate + (static_cast<std::uint32_t>(data[0]) << 16 | data[1] << 8 | data[2]) %
                                  (AnalysisRun::kMaxRate - AnalysisRun::kMinRate + 1);
  const auto channels = static_cast<std::uint16_t>(1 + data[3] % AnalysisRun::kMaxChannels);
  const std::uint16_t bits = static_cast<std::uint16_t>(8 * (1 + data[4] % 4));
  const std::size_t blockFrames = 1 + data[5] * 37;
  data += 6;
  size -= 6;

  const turnova::WAVEFORMATEX format = turnova::PcmFormat(rate, channels, bits);
  AnalysisRun run(turnova::MakeAnalysers());
  Require(run.Start(format).empty());
  const std::size_t blockBytes = blockFrames * format.nBlockAlign;
  for (std::size_t at = 0; at < size; at += blockBytes) {
    run.FeedPcm(data + at, std::min(blockBytes, size - at));
  }
  const turnova::TrackAnalysis analysis = run.Finish();
  Require(analysis.Failure.empty());
  if (analysis.Key) Require(analysis.Key->Tonic >= 0 && analysis.Key->Tonic < 12);
  if (analysis.Lufs) Require(std::isfinite(*analysis.Lufs));
  if (analysis.PeakDbtp) Require(std::isfinite(*analysis.PeakDbtp));
  Require(std::isfinite(analysis.Bpm) && analysis.Bpm >= 0);
  const double streamMs = static_cast<double>(size / format.nBlockAlign) * 1000.0 / rate;
  Require(analysis.StartMs >= 0 && analysis.StartMs <= analysis.EndMs &&
          analysis.EndMs <= streamMs + 1e-6);
  return 0;
}
