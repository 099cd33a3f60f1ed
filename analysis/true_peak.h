#pragma once

#include <array>
#include <vector>

#include "analysis/stream_analyser.h"

namespace turnova {

// The true peak (dBTP): the highest magnitude of the signal between its samples, found by
// oversampling each channel to at least 176.4 kHz (4x below 88.2 kHz, 2x below 176.4 kHz) with
// a windowed-sinc interpolator of 12 taps per phase. Its own rather than libebur128's, which
// takes four times as long as the whole of the rest of the loudness measurement.
class TruePeakAnalyser : public StreamAnalyser {
 public:
  static constexpr std::size_t kTaps = 12;
  // The points interpolated at a time.
  static constexpr std::size_t kChunk = 256;

  void Start(double rate, int channels) override;
  void Feed(const float* interleaved, const float* mono, std::size_t frames) override;
  void Finish(TrackAnalysis& result) override;

 private:
  int channels_ = 0;
  // The interpolator of each in-between phase (1/F, 2/F, ... of the way to the next sample).
  std::vector<std::array<float, kTaps>> phases_;
  // Per channel: its last kTaps - 1 samples, then the block being measured.
  std::vector<std::vector<float>> signal_;
  std::vector<float> interpolated_;
  // The most any interpolator can raise a signal above its loudest sample: the sum of the
  // magnitudes of its taps.
  float gain_ = 1;
  float peak_ = 0;
};

}  // namespace turnova
