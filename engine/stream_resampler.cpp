/*
 * Mixes a looping ring into a stereo output by way of a sliding window of planar float frames. Mix
 * compacts the window, fills it from the ring just far enough for the next chunk, then weighs the
 * frames around the cursor with a kernel row chosen by the fraction; at equal rates MixDirect
 * copies frame for frame instead. Window, cursor and fraction carry over between calls, so the
 * caller must move the ring's cursor on by the `passed` it gets back before the next call. Skip
 * moves the position alone and empties the window.
 */
#include "engine/stream_resampler.h"

#include <algorithm>
#include <cstring>

namespace turnova {

StreamResampler::StreamResampler(const WAVEFORMATEX& format)
    : read_(PlanarReaderFor(format)),
      dot_(PolyphaseDot()),
      kernel_(SincKernel::Instance()),
      channels_(format.nChannels),
      blockAlign_(format.nBlockAlign) {}

void StreamResampler::Reset() {
  ForgetWindow();
  fraction_ = 0;
}

// Zeros stand for the frames before the cursor, and filled_ equal to cursor_ makes the next Fill
// start at the ring's own cursor.
void StreamResampler::ForgetWindow() {
  std::fill_n(left_.begin(), kLead, 0.0f);
  std::fill_n(right_.begin(), kLead, 0.0f);
  cursor_ = kLead;
  filled_ = kLead;
}

// Sized for the widest kernel, so a change of speed never needs more room. The contents start
// undefined; scaledReady_ tells which rows may be read. The release store comes last, so the audio
// thread sees the pointer only once the memory is there.
void StreamResampler::ReserveScaling() {
  if (scaledStore_) return;
  scaledStore_ = std::make_unique_for_overwrite<float[]>(
      static_cast<std::size_t>(SincKernel::kPhases) * 4 * SincKernel::kMaxHalfTaps);
  scaledRows_.store(scaledStore_.get(), std::memory_order_release);
}

// Keeps the same point within the frame when the output rate changes: 11025 steps at 22050 become
// 22050 steps at 44100, both half a frame. The product is taken in 64 bits because it can exceed
// 32.
void StreamResampler::CountFractionIn(std::uint32_t rate) {
  if (rate == fractionRate_) return;
  fraction_ = fractionRate_ == 0
                  ? 0
                  : static_cast<std::uint32_t>(std::uint64_t{fraction_} * rate / fractionRate_);
  fractionRate_ = rate;
}

// Afterwards the cursor stands at kLead, which leaves the widest kernel its reach back and the
// rest of the window for new frames.
void StreamResampler::Compact() {
  if (cursor_ <= kLead) return;
  const std::uint32_t drop = cursor_ - kLead;
  // The ranges overlap when the drop is short, hence memmove.
  if (drop < filled_) {
    std::memmove(left_.data(), left_.data() + drop, (filled_ - drop) * sizeof(float));
    std::memmove(right_.data(), right_.data() + drop, (filled_ - drop) * sizeof(float));
    filled_ -= drop;
  } else {
    // A jump past everything read: the frames before the cursor come from the ring.
    filled_ = 0;
  }
  cursor_ = kLead;
}

void StreamResampler::Fill(const Ring& ring, std::uint64_t passed, std::uint32_t until) {
  if (until <= filled_) return;
  const auto frames = static_cast<std::int64_t>(ring.frames);
  // Distance from the cursor to the first unread frame; it is negative after a jump, when frames
  // before the cursor are needed too.
  const std::int64_t ahead = static_cast<std::int64_t>(filled_) - cursor_;
  // Adding `frames` keeps the remainder from going negative. In a ring of 100 frames with its
  // cursor at 10, nothing passed and `ahead` at -15, reading starts at 95.
  std::int64_t start = (static_cast<std::int64_t>(ring.cursor) +
                        static_cast<std::int64_t>(passed % ring.frames) + ahead % frames + frames) %
                       frames;
  std::uint32_t count = until - filled_;
  while (count > 0) {
    // Each run stops at the ring's end and the next begins at frame 0, so a ring shorter than the
    // request is simply read several times over.
    const auto run = static_cast<std::uint32_t>(std::min<std::int64_t>(count, frames - start));
    read_(ring.bytes + static_cast<std::size_t>(start) * blockAlign_, run, channels_,
          left_.data() + filled_, right_.data() + filled_);
    filled_ += run;
    count -= run;
    start = 0;
  }
}

void StreamResampler::UseScale(std::uint32_t frequency, std::uint32_t rate) {
  if (frequency == scaledFrequency_ && rate == scaledRate_) return;
  // The rows of the new speed-up are worked out as its phases come up, so a change of frequency
  // costs a little over the next few hundred frames rather than all at once.
  scaledReady_.fill(false);
  scaledFrequency_ = frequency;
  scaledRate_ = rate;
  scale_ = static_cast<double>(rate) / frequency;
  scaledHalf_ = SincKernel::HalfTaps(scale_);
}

const float* StreamResampler::ScaledRow(int phase) {
  // Rows are packed by the current half width, so a row's place changes with the scale; UseScale
  // therefore clears every ready flag. The relaxed load suffices because Mix has already loaded
  // the pointer with acquire on this thread.
  float* row = scaledRows_.load(std::memory_order_relaxed) +
               static_cast<std::size_t>(phase) * 4 * scaledHalf_;
  if (!scaledReady_[phase]) {
    kernel_.ScaledRow(phase, scale_, row);
    scaledReady_[phase] = true;
  }
  return row;
}

StreamResampler::Progress StreamResampler::MixDirect(const Ring& ring, float* mix,
                                                     std::uint32_t frames, Gains gains,
                                                     std::uint64_t limit) {
  // Back at the output rate the fraction is dropped: a jump of less than one frame.
  fraction_ = 0;
  Progress progress{0, 0};
  while (progress.mixed < frames && progress.passed < limit) {
    Compact();
    // A chunk ends at whichever comes first: the output asked for, the window's end or the limit.
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        {frames - progress.mixed, kWindow - cursor_, limit - progress.passed}));
    Fill(ring, progress.passed, cursor_ + count);
    float* out = mix + 2 * std::size_t{progress.mixed};
    for (std::uint32_t i = 0; i < count; ++i) {
      out[2 * i] += left_[cursor_ + i] * gains.left;
      out[2 * i + 1] += right_[cursor_ + i] * gains.right;
    }
    cursor_ += count;
    progress.mixed += count;
    progress.passed += count;
  }
  return progress;
}

StreamResampler::Progress StreamResampler::Mix(const Ring& ring, float* mix, std::uint32_t frames,
                                               std::uint32_t frequency, std::uint32_t outputRate,
                                               Gains gains, std::uint64_t limit) {
  CountFractionIn(outputRate);
  if (frequency == outputRate) return MixDirect(ring, mix, frames, gains, limit);

  // Each output frame moves the cursor by `whole`, and by one more when the fraction fills up. At
  // 33075 into 22050, whole is 1 and rest 11025, so the steps run 1, 2, 1, 2: three input frames
  // for two output frames.
  const std::uint32_t whole = frequency / outputRate;
  const std::uint32_t rest = frequency % outputRate;
  const bool faster =
      frequency > outputRate && scaledRows_.load(std::memory_order_acquire) != nullptr;
  if (faster) UseScale(frequency, outputRate);
  const int half = faster ? scaledHalf_ : SincKernel::kHalfTaps;
  const double phasesPerStep = static_cast<double>(SincKernel::kPhases) / outputRate;

  Progress progress{0, 0};
  while (progress.mixed < frames) {
    Compact();
    // As many output frames as the window has room for the input they read.
    const std::uint32_t room = (kWindow - cursor_ - half - 1) / (whole + 1) + 1;
    const std::uint32_t count = std::min(frames - progress.mixed, room);
    // The last of them is centred `reach` frames on; its kernel reads `half` frames beyond.
    const std::uint64_t reach = std::uint64_t{whole} * (count - 1) +
                                (fraction_ + std::uint64_t{rest} * (count - 1)) / outputRate;
    Fill(ring, progress.passed, static_cast<std::uint32_t>(cursor_ + reach + half + 1));
    for (std::uint32_t i = 0; i < count; ++i) {
      const double position = fraction_ * phasesPerStep;
      // The fraction is below the output rate, but rounding could bring the product up to kPhases;
      // the clamp keeps the row index in range.
      const int phase = std::min(static_cast<int>(position), SincKernel::kPhases - 1);
      const auto within = static_cast<float>(position - phase);
      const float* row = faster ? ScaledRow(phase) : kernel_.UnitRow(phase);
      // The 2 * half weights cover cursor_ + 1 - half to cursor_ + half, which is why Fill was
      // asked for one frame past cursor_ + reach + half.
      const std::uint32_t first = cursor_ + 1 - half;
      const StereoSum sum =
          dot_(row, within, left_.data() + first, right_.data() + first, 2 * half);
      float* out = mix + 2 * std::size_t{progress.mixed};
      out[0] += sum.left * gains.left;
      out[1] += sum.right * gains.right;
      ++progress.mixed;

      std::uint32_t advance = whole;
      fraction_ += rest;
      if (fraction_ >= outputRate) {
        fraction_ -= outputRate;
        ++advance;
      }
      cursor_ += advance;
      progress.passed += advance;
      // Leaving in mid-chunk is fine: frames read ahead stay in the window and the next call goes
      // on from them.
      if (progress.passed >= limit) return progress;
    }
  }
  return progress;
}

std::uint64_t StreamResampler::Skip(std::uint32_t frames, std::uint32_t frequency,
                                    std::uint32_t outputRate) {
  CountFractionIn(outputRate);
  std::uint64_t passed = frames;
  if (frequency == outputRate) {
    fraction_ = 0;
  } else {
    // Gives the position Mix would reach: three frames at 33075 into 22050 are 99225 steps, so 4
    // frames pass and 11025 steps remain.
    const std::uint64_t steps = fraction_ + std::uint64_t{frequency} * frames;
    passed = steps / outputRate;
    fraction_ = static_cast<std::uint32_t>(steps % outputRate);
  }
  // The cursor has moved past frames that were never read, so the window no longer fits it.
  ForgetWindow();
  return passed;
}

}  // namespace turnova
