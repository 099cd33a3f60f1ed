/*
 * Computes a track's playback gain from its measured loudness, limited by its peak when that is
 * known.
 */
#include "mixing/level_match.h"

#include <algorithm>
#include <cmath>

namespace turnova {

double LevelGainDb(const TrackAnalysis* analysis, double targetLufs) {
  if (analysis == nullptr || !analysis->Lufs || !std::isfinite(*analysis->Lufs)) return 0;
  double gain = targetLufs - *analysis->Lufs;
  if (analysis->PeakDbtp && std::isfinite(*analysis->PeakDbtp)) {
    // At -20 LUFS, target -14 and peak -3 dBTP, the 6 dB wanted becomes 2.
    gain = std::min(gain, kPeakCeilingDbtp - *analysis->PeakDbtp);
  }
  return std::isfinite(gain) ? gain : 0;
}

}  // namespace turnova
