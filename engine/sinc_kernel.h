#pragma once

#include <vector>

namespace turnova {

// The weights of a Kaiser-windowed sinc low-pass, for reading a stream of frames at any
// fractional position. At scale 1 it cuts at the input's Nyquist frequency: flat to 0.907 of
// it (20 kHz at 44.1 kHz) and more than 110 dB down from 1.093 of it, so the images of
// everything below 20 kHz are gone. A scale below 1 (playing faster than the output rate)
// lowers the cut-off by that factor and widens the kernel accordingly, so nothing below 20 kHz
// of the output's band is folded onto it.
//
// Weights come in rows, one per phase: a phase is the output position's distance past the
// frame it follows, in steps of 1 / kPhases. A row holds the taps' weights at its phase and,
// after them, how much each changes up to the next phase; the weights at a position between
// two phases are weight + change * fraction, tap by tap.
class SincKernel {
 public:
  static constexpr int kHalfTaps = 40;
  static constexpr int kMaxHalfTaps = 192;
  static constexpr int kPhases = 256;

  static const SincKernel& Instance();

  // Taps on each side of the output position at this scale; a multiple of 8, so a row splits
  // into whole groups of 16 taps.
  static int HalfTaps(double scale);
  // At scale 1: the row of `phase` (0 <= phase < kPhases) for the frames -kHalfTaps+1 ..
  // kHalfTaps around the frame the output position follows.
  const float* UnitRow(int phase) const {
    return &unitRows_[static_cast<std::size_t>(phase) * 4 * kHalfTaps];
  }
  // Below scale 1: writes the row of `phase`, 2 * HalfTaps(scale) weights and as many changes.
  void ScaledRow(int phase, double scale, float* row) const;

 private:
  SincKernel();
  // The kernel at scale 1 `distance` frames from its centre, from the table of its shape.
  double Shape(double distance) const;

  // The shape from 0 to kHalfTaps frames, kShapePoints points per frame.
  std::vector<float> shape_;
  // kPhases rows at scale 1.
  std::vector<float> unitRows_;
};

}  // namespace turnova
