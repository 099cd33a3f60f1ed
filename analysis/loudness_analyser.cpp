/*
 * Feeds the interleaved samples to libebur128 and writes the integrated loudness once the stream
 * has ended.
 */
#include "analysis/loudness_analyser.h"

#include <cmath>

namespace turnova {

// ebur128_destroy wants the address of a pointer and nulls it; here that is the parameter's own
// copy.
void LoudnessAnalyser::Free::operator()(ebur128_state* state) const { ebur128_destroy(&state); }

LoudnessAnalyser::LoudnessAnalyser() = default;
LoudnessAnalyser::~LoudnessAnalyser() = default;

void LoudnessAnalyser::Start(double rate, int channels) {
  state_.reset(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                            EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM));
}

void LoudnessAnalyser::Feed(const float* interleaved, const float*, std::size_t frames) {
  // If ebur128_init failed, the state is null and no loudness is measured.
  if (state_) ebur128_add_frames_float(state_.get(), interleaved, frames);
}

void LoudnessAnalyser::Finish(TrackAnalysis& result) {
  if (!state_) return;
  double lufs = 0;
  // With no block above the gate the library yields minus infinity, so Lufs stays empty for
  // silence.
  if (ebur128_loudness_global(state_.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs)) {
    result.Lufs = lufs;
  }
}

}  // namespace turnova
