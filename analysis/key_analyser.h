#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/stream_analyser.h"

class Decimator;
class FFTReal;

namespace turnova {

// The key, from the track's pitch-class profile: the mono signal is brought down to 4-8 kHz,
// each spectrum folded onto the 12 pitch classes (C2 to B6), and the whole track's profile
// matched against the 24 rotations of a major and a minor key profile.
class KeyAnalyser : public StreamAnalyser {
 public:
  KeyAnalyser();
  ~KeyAnalyser() override;
  void Start(double rate, int channels) override;
  void Feed(const float* interleaved, const float* mono, std::size_t frames) override;
  void Finish(TrackAnalysis& result) override;

  // The key whose profile correlates best with `chroma` (pitch classes from C); none when the
  // chroma is flat (silence, noise).
  static std::optional<MusicalKey> BestKey(const std::array<double, 12>& chroma);

 private:
  void Decimated(const double* samples, std::size_t count);
  void Spectrum();

  // Frames are summed `averaging_` at a time into `staged_`, which the decimator halves.
  std::size_t averaging_ = 1;
  double sum_ = 0;
  std::size_t summed_ = 0;
  std::vector<double> staged_;
  std::size_t stagedCount_ = 0;
  std::unique_ptr<Decimator> decimator_;
  std::vector<double> decimated_;
  double decimatedRate_ = 0;
  // The FFT frame being filled, and the window and scratch of the transform.
  std::unique_ptr<FFTReal> fft_;
  std::vector<double> frame_;
  std::size_t frameFilled_ = 0;
  std::vector<double> window_;
  std::vector<double> windowed_;
  std::vector<double> magnitude_;
  // Per spectrum bin: its pitch class (-1 outside the range) and weight.
  std::vector<int> binClass_;
  std::vector<double> binWeight_;
  std::array<double, 12> chroma_{};
};

}  // namespace turnova
