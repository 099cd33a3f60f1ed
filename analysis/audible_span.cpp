/*
 * Finds where a track's mono signal starts and stops being audible. Feed cuts incoming blocks into
 * 5 ms windows, which may span several calls, and gathers each window's energy and its outermost
 * loud frames. EndWindow accepts or rejects a window, and Finish closes a partial one and converts
 * frames to milliseconds.
 */
#include "analysis/audible_span.h"

#include "analysis/block_levels.h"

#include <algorithm>
#include <cmath>

namespace turnova {

namespace {

const float kAudibleAmplitude =
    static_cast<float>(std::pow(10.0, AudibleSpanAnalyser::kAudibleDbfs / 20.0));

}  // namespace

void AudibleSpanAnalyser::Start(double rate, int) {
  rate_ = rate;
  windowFrames_ = std::max<std::int64_t>(1, std::llround(rate * 0.005));
}

void AudibleSpanAnalyser::Feed(const float*, const float* mono, std::size_t frames) {
  while (frames > 0) {
    const auto piece = static_cast<std::size_t>(
        std::min<std::int64_t>(windowFrames_ - windowFilled_, static_cast<std::int64_t>(frames)));
    windowEnergy_ += Energy(mono, piece);
    // Where a sample reaches the level is looked for only in pieces that have one.
    if (Loudest(mono, piece) >= kAudibleAmplitude) {
      const std::int64_t at = windowStart_ + windowFilled_;
      std::size_t last = piece;
      // This scan has no bounds check: it ends because the piece holds a sample at the level.
      while (std::fabs(mono[--last]) < kAudibleAmplitude) {
      }
      windowLastLoud_ = at + static_cast<std::int64_t>(last);
      if (windowFirstLoud_ < 0) {
        std::size_t first = 0;
        while (std::fabs(mono[first]) < kAudibleAmplitude) ++first;
        windowFirstLoud_ = at + static_cast<std::int64_t>(first);
      }
    }
    windowFilled_ += static_cast<std::int64_t>(piece);
    if (windowFilled_ == windowFrames_) EndWindow();
    mono += piece;
    frames -= piece;
  }
}

void AudibleSpanAnalyser::EndWindow() {
  const double meanSquare =
      windowEnergy_ / static_cast<double>(std::max<std::int64_t>(1, windowFilled_));
  // Squares are compared, which saves a root. In a 240-frame window (48 kHz) a lone sample of 0.01
  // averages about 0.0000004, below 0.000001, and is rejected.
  if (windowFirstLoud_ >= 0 &&
      meanSquare >= static_cast<double>(kAudibleAmplitude) * kAudibleAmplitude) {
    if (first_ < 0) first_ = windowFirstLoud_;
    last_ = windowLastLoud_;
  }
  windowStart_ += windowFilled_;
  windowFilled_ = 0;
  windowEnergy_ = 0;
  windowFirstLoud_ = windowLastLoud_ = -1;
}

void AudibleSpanAnalyser::Finish(TrackAnalysis& result) {
  if (windowFilled_ > 0) EndWindow();
  if (first_ < 0) return;
  result.StartMs = static_cast<double>(first_) * 1000.0 / rate_;
  // The end lies one past the last loud frame: at 48 kHz, frame 47999 gives 1000 ms.
  result.EndMs = static_cast<double>(last_ + 1) * 1000.0 / rate_;
}

}  // namespace turnova
