#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/dsmixer.h"
#include "engine/key_lock.h"
#include "engine/pcm_samples.h"

namespace turnova {

namespace {

// How far ahead of the play cursor the device may already be reading the buffer: a device
// period and the resampler's reach, with room to spare.
constexpr std::uint32_t kCursorMarginMs = 100;

}  // namespace

void TDSMixerChannel::SetKeyLock(bool value) {
  if (value == KeyLock()) return;
  ApplyPendingFrequency();
  Reader_->SetKeyLock(value);
  RewriteAhead();
}

void TDSMixerChannel::SetKeyLockEngine(KeyLockEngine engine) {
  if (engine == GetKeyLockEngine()) return;
  ApplyPendingFrequency();
  Reader_->SetKeyLockEngine(engine);
  if (KeyLock()) RewriteAhead();
}

void TDSMixerChannel::RewriteAhead() {
  if (!Playing_ || !OutputBuffer_ || SegmentsWritten_ == 0) return;
  const std::uint32_t segmentCount = Mixer_.SegmentCount();
  const std::uint32_t cursor = PlayCursor();
  const std::uint32_t margin =
      std::uint32_t{Format_.nSamplesPerSec} * kCursorMarginMs / 1000 * Format_.nBlockAlign;
  // The first segment the device cannot have reached, and the one the next refill writes.
  std::uint32_t first = cursor / SegmentSize_ + 1;
  if (first * SegmentSize_ - cursor < margin) ++first;
  const std::uint32_t next = SegmentsWritten_ % segmentCount;
  const std::uint32_t ahead = (next + segmentCount - cursor / SegmentSize_ - 1) % segmentCount;
  const std::uint32_t skipped = first - cursor / SegmentSize_ - 1;
  if (ahead <= skipped) return;
  first %= segmentCount;

  // What the first rewritten segment starts with now, to crossfade from.
  const std::uint32_t fadeBytes = std::min(
      SegmentSize_,
      static_cast<std::uint32_t>(Format_.nSamplesPerSec * KeyLockDecoder::kCrossfadeSeconds) *
          Format_.nBlockAlign);
  const std::uint8_t* held = Staging_.get() + first * SegmentSize_;
  const std::vector<std::uint8_t> before(held, held + fadeBytes);

  // Reading the same segments again takes the same path through the file (ends and returns to
  // its start included), so the reader ends up where it was and nothing written is re-noted.
  Reader_->Seek(SegmentStarts_[first]);
  for (std::uint32_t i = 0; i < ahead - skipped; ++i) {
    const std::uint32_t segment = (first + i) % segmentCount;
    const std::uint32_t start = segment * SegmentSize_;
    const std::uint32_t got = Reader_->Read(Staging_.get() + start, SegmentSize_);
    WrapToStart(start, std::nullopt, got);
    if (i == 0) {
      const unsigned bits = Format_.wBitsPerSample;
      const std::uint32_t samples = fadeBytes / (bits / 8);
      for (std::uint32_t k = 0; k < samples; ++k) {
        std::uint8_t* sample = Staging_.get() + start + k * (bits / 8);
        const float t = static_cast<float>(k / Format_.nChannels) /
                        static_cast<float>(fadeBytes / Format_.nBlockAlign);
        const float old = ReadSample(before.data() + k * (bits / 8), bits);
        WriteSample(sample, bits, old + (ReadSample(sample, bits) - old) * t);
      }
    }
    WriteSegment(start);
  }
}

}  // namespace turnova
