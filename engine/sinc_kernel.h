#pragma once

#include <vector>

namespace turnova {

// The weights of a Kaiser-windowed sinc low-pass, for reading a stream of frames at any
// fractional position. At scale 1 it passes up to 0.9 of the input's Nyquist frequency; a scale
// below 1 (playing faster than the output rate) lowers the cut-off by that factor and widens
// the kernel accordingly, so nothing above the output's Nyquist folds back.
class SincKernel {
 public:
  static constexpr int kHalfTaps = 16;
  static constexpr int kMaxHalfTaps = 96;
  static constexpr int kPhases = 256;

  static const SincKernel& Instance();

  // Taps on each side of the output position at this scale.
  static int HalfTaps(float scale);
  // At scale 1: the weights for the frames -kHalfTaps+1 .. kHalfTaps around the frame at the
  // output position, which lies `phase` (0 <= phase < 1) after that frame, are
  // lower + (upper - lower) * fraction, tap by tap; mixing code folds that into its sums.
  void UnitRows(float phase, const float*& lower, const float*& upper, float& fraction) const;
  // Below scale 1: writes the 2 * HalfTaps(scale) weights at `phase` (0 <= phase <= 1).
  void ScaledWeights(float phase, float scale, float* weights) const;

 private:
  SincKernel();
  float Shape(float distance) const;

  // The kernel's shape from 0 to kHalfTaps frames, kPhases points per frame.
  std::vector<float> shape_;
  // At scale 1: kPhases + 1 rows of 2 * kHalfTaps weights, each row normalised to a sum of 1.
  std::vector<float> polyphase_;
};

}  // namespace turnova
