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

// The fastest form this processor runs: AVX2 with fused multiply-adds where it has them, the
// portable one otherwise.
PolyphaseDotFunction PolyphaseDot();

// The portable form, and the vector form (null where the processor or the build lacks it).
StereoSum PolyphaseDotPortable(const float* row, float fraction, const float* left,
                               const float* right, int taps);
PolyphaseDotFunction PolyphaseDotVector();

}  // namespace turnova
