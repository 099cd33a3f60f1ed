#pragma once

namespace turnova {

// One resampled stereo frame: the sums over `taps` frames of left[j] and right[j] times the
// weight row[j] + row[taps + j] * fraction (a kernel row and its changes to the next phase).
// `taps` is a multiple of 16.
struct StereoSum {
  float left;
  float right;
};

using PolyphaseDotFunction = StereoSum (*)(const float* row, float fraction, const float* left,
                                           const float* right, int taps);

// The fastest form this processor runs: AVX2 with fused multiply-adds where it has them, SSE2
// on any other x86-64 processor, the portable form elsewhere.
PolyphaseDotFunction PolyphaseDot();

// Each form on its own; a vector form is null where the processor or the build lacks it.
StereoSum PolyphaseDotPortable(const float* row, float fraction, const float* left,
                               const float* right, int taps);
PolyphaseDotFunction PolyphaseDotAvx2Fma();
PolyphaseDotFunction PolyphaseDotSse2();

}  // namespace turnova
