#pragma once

#include <cstdint>
#include <vector>

// libsamplerate's best sinc converter: a resampler of the field, which the bench holds the
// mixer's own against on the same signals. Built in only where the library is installed.
typedef struct SRC_STATE_tag SRC_STATE;

namespace turnova::bench {

// `frames` output frames of the mono `input` played at `step` input frames per output frame;
// empty where the library refuses the ratio.
std::vector<double> ReferenceResampled(const std::vector<float>& input, double step,
                                       std::uint32_t frames);

// A stereo loop played at `step` through the converter and added into a mix.
class ReferenceStream {
 public:
  // `loop` holds interleaved stereo frames.
  ReferenceStream(const std::vector<float>& loop, double step);
  ~ReferenceStream();
  ReferenceStream(const ReferenceStream&) = delete;
  ReferenceStream& operator=(const ReferenceStream&) = delete;

  // Adds `frames` stereo frames (at most 4096) into `mix`.
  void MixInto(float* mix, std::uint32_t frames);

 private:
  const std::vector<float>& loop_;
  double step_;
  SRC_STATE* state_;
  std::size_t position_ = 0;  // frames into the loop
  std::vector<float> out_;
};

}  // namespace turnova::bench
