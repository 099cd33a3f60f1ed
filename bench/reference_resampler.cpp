/*
 * Resamples float audio with libsamplerate, either as a single mono pass or as an endless stereo
 * loop added into a mix. Both routes share one conversion loop, which offers the remaining input
 * and advances a frame position until the requested output is full. The stream keeps its converter
 * state and position between calls, so successive blocks continue one another.
 */
#include "bench/reference_resampler.h"

#include <samplerate.h>

#include <memory>
#include <stdexcept>

namespace turnova::bench {

namespace {

SRC_STATE* NewState(int channels) {
  int error = 0;
  SRC_STATE* state = src_new(SRC_SINC_BEST_QUALITY, channels, &error);
  if (state == nullptr) throw std::runtime_error(src_strerror(error));
  return state;
}

// Runs the converter over `input` (from `*position` frames on, going round when `loop`) until
// `frames` output frames are written to `out`.
void Convert(SRC_STATE* state, const std::vector<float>& input, int channels, double step,
             bool loop, std::size_t* position, float* out, std::uint32_t frames) {
  const std::size_t inputFrames = input.size() / channels;
  std::uint32_t written = 0;
  while (written < frames) {
    SRC_DATA data{};
    data.data_in = input.data() + *position * channels;
    data.input_frames = static_cast<long>(inputFrames - *position);
    data.data_out = out + std::size_t{written} * channels;
    data.output_frames = frames - written;
    // libsamplerate's ratio is output over input, the inverse of step: a step of 2 gives 0.5, half
    // as many frames out as in.
    data.src_ratio = 1.0 / step;
    if (const int error = src_process(state, &data); error != 0) {
      throw std::runtime_error(src_strerror(error));
    }
    // Without progress on either side the loop would never end; this happens, for instance, when a
    // non-looping input is used up before the output is full.
    if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
      throw std::runtime_error("the reference ran out of input");
    }
    *position += static_cast<std::size_t>(data.input_frames_used);
    // The converter keeps what it took in: round the loop only once it has taken all of it.
    if (*position == inputFrames && loop) *position = 0;
    written += static_cast<std::uint32_t>(data.output_frames_gen);
  }
}

}  // namespace

std::vector<double> ReferenceResampled(const std::vector<float>& input, double step,
                                       std::uint32_t frames) {
  if (!src_is_valid_ratio(1.0 / step)) return {};
  const std::unique_ptr<SRC_STATE, SRC_STATE* (*)(SRC_STATE*)> state(NewState(1), src_delete);
  std::vector<float> out(frames);
  std::size_t position = 0;
  Convert(state.get(), input, 1, step, false, &position, out.data(), frames);
  return {out.begin(), out.end()};
}

// The loop is held by reference, so the caller's vector must outlive the stream.
ReferenceStream::ReferenceStream(const std::vector<float>& loop, double step)
    : loop_(loop), step_(step), state_(NewState(2)), out_(2 * 4096) {}

ReferenceStream::~ReferenceStream() { src_delete(state_); }

void ReferenceStream::MixInto(float* mix, std::uint32_t frames) {
  Convert(state_, loop_, 2, step_, true, &position_, out_.data(), frames);
  for (std::uint32_t i = 0; i < 2 * frames; ++i) mix[i] += out_[i];
}

}  // namespace turnova::bench
