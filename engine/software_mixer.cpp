/*
 * Sums the registered buffers into a stereo float block and writes it out in the output format.
 * Buffers sit in atomic slots, so the audio thread takes no lock. renderCount_ is odd while Render
 * or Skip runs, and Remove and SetTap first change their pointer, then wait on that count, so the
 * old object is out of use when they return.
 */
#include "engine/software_mixer.h"

#include <thread>

#include "engine/master_tap.h"
#include "engine/pcm_samples.h"
#include "engine/secondary_buffer.h"

namespace turnova {

SoftwareMixer::SoftwareMixer(const WAVEFORMATEX& format) : format_(format) {}

// format_ is a plain member that Render reads, so no render may run during this call.
void SoftwareMixer::SetFormat(const WAVEFORMATEX& format) {
  format_ = format;
  for (auto& slot : buffers_) {
    if (SecondaryBuffer* buffer = slot.load(std::memory_order_relaxed)) {
      buffer->PrepareForOutputRate(format.nSamplesPerSec);
    }
  }
}

// Takes the first empty slot and returns false when none is left. A buffer added twice would be
// mixed twice.
bool SoftwareMixer::Add(SecondaryBuffer* buffer) {
  for (auto& slot : buffers_) {
    SecondaryBuffer* empty = nullptr;
    if (slot.compare_exchange_strong(empty, buffer)) return true;
  }
  return false;
}

void SoftwareMixer::Remove(SecondaryBuffer* buffer) {
  for (auto& slot : buffers_) {
    SecondaryBuffer* expected = buffer;
    if (slot.compare_exchange_strong(expected, nullptr)) break;
  }
  // A render that began before the removal may still be reading the buffer.
  WaitForRender();
}

void SoftwareMixer::SetTap(TapSource* tap) {
  tap_.store(tap);
  WaitForRender();
}

// Waits for the current render only: a count of 7 is left as soon as it reads 8 or more. Called
// from within a render it would never return.
void SoftwareMixer::WaitForRender() const {
  const std::uint64_t count = renderCount_.load();
  if (count % 2 == 0) return;
  while (renderCount_.load() == count) std::this_thread::yield();
}

void SoftwareMixer::Render(void* output, std::uint32_t frames) {
  renderCount_.fetch_add(1);
  const std::uint32_t rendered = frames;
  auto* out = static_cast<std::uint8_t*>(output);
  const unsigned channels = format_.nChannels;
  const unsigned bits = format_.wBitsPerSample;
  const unsigned sampleBytes = bits / 8;
  while (frames > 0) {
    const std::uint32_t block = frames < kBlockFrames ? frames : kBlockFrames;
    // Each buffer adds to the block, so it must start silent.
    mix_.fill(0.0f);
    for (auto& slot : buffers_) {
      SecondaryBuffer* buffer = slot.load();
      if (buffer != nullptr) buffer->MixInto(mix_.data(), block, format_.nSamplesPerSec);
    }
    for (std::uint32_t i = 0; i < block; ++i) {
      const float left = mix_[2 * i];
      const float right = mix_[2 * i + 1];
      if (channels == 1) {
        // Averaging keeps two full-scale sides within full scale.
        WriteSample(out, bits, 0.5f * (left + right));
      } else {
        for (unsigned c = 0; c < channels; ++c) {
          // With more than two channels the sides alternate: left, right, left, right.
          WriteSample(out + c * sampleBytes, bits, c % 2 == 0 ? left : right);
        }
      }
      out += format_.nBlockAlign;
    }
    frames -= block;
  }
  // The tap gets the whole output in one piece, before the count turns even, so SetTap's wait
  // covers it too.
  if (TapSource* tap = tap_.load(); tap != nullptr) tap->Feed(output, rendered);
  renderCount_.fetch_add(1);
}

// Moves the buffers and the tap on without producing output; no mix block is involved, so the
// frames go in one step.
void SoftwareMixer::Skip(std::uint32_t frames) {
  renderCount_.fetch_add(1);
  for (auto& slot : buffers_) {
    SecondaryBuffer* buffer = slot.load();
    if (buffer != nullptr) buffer->Skip(frames, format_.nSamplesPerSec);
  }
  if (TapSource* tap = tap_.load(); tap != nullptr) tap->Skip(frames);
  renderCount_.fetch_add(1);
}

}  // namespace turnova
