#include "analysis/loudness_analyser.h"

#include <cmath>

namespace turnova {

void LoudnessAnalyser::Free::operator()(ebur128_state* state) const { ebur128_destroy(&state); }

LoudnessAnalyser::LoudnessAnalyser() = default;
LoudnessAnalyser::~LoudnessAnalyser() = default;

void LoudnessAnalyser::Start(double rate, int channels) {
  channels_ = channels;
  state_.reset(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                            EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM));
}

void LoudnessAnalyser::Feed(const float* interleaved, const float*, std::size_t frames) {
  if (state_) ebur128_add_frames_float(state_.get(), interleaved, frames);
}

void LoudnessAnalyser::Finish(TrackAnalysis& result) {
  if (!state_) return;
  double lufs = 0;
  if (ebur128_loudness_global(state_.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs)) {
    result.Lufs = lufs;
  }
  // The loudest channel's true peak; a silent track has none.
  double peak = 0;
  for (int c = 0; c < channels_; ++c) {
    double channelPeak = 0;
    if (ebur128_true_peak(state_.get(), static_cast<unsigned>(c), &channelPeak) ==
        EBUR128_SUCCESS) {
      peak = std::fmax(peak, channelPeak);
    }
  }
  if (result.Lufs && peak > 0) result.PeakDbtp = 20.0 * std::log10(peak);
}

}  // namespace turnova
