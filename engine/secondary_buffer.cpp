#include "engine/secondary_buffer.h"

#include <algorithm>
#include <cmath>

#include "engine/pcm_samples.h"
#include "engine/software_mixer.h"

namespace turnova {

namespace {

// A level in hundredths of a decibel as a factor; the minimum is silence.
float Gain(std::int32_t level) {
  if (level <= DSBVOLUME_MIN) return 0.0f;
  return static_cast<float>(std::pow(10.0, level / 2000.0));
}

}  // namespace

SecondaryBuffer::SecondaryBuffer(SoftwareMixer& mixer, const WAVEFORMATEX& format,
                                 std::uint32_t bytes, std::uint32_t flags)
    : mixer_(mixer),
      format_(format),
      flags_(flags),
      frameCount_(bytes / format.nBlockAlign),
      ring_(bytes),
      frequency_(format.nSamplesPerSec) {
  ResetHistory();
}

SecondaryBuffer::~SecondaryBuffer() { mixer_.Remove(this); }

HRESULT SecondaryBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) {
  std::uint32_t position = seekTo_.load(std::memory_order_acquire);
  if (position == kNoSeek) position = cursor_.load(std::memory_order_acquire);
  if (play != nullptr) *play = position;
  if (write != nullptr) *write = position;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetPlayedBytes(std::uint64_t* bytes) {
  if (bytes == nullptr) return DSERR_INVALIDPARAM;
  // A seek not yet taken up by the audio thread has played nothing from its new place.
  const bool seekPending = seekTo_.load(std::memory_order_acquire) != kNoSeek;
  *bytes = seekPending ? 0 : played_.load(std::memory_order_acquire) * format_.nBlockAlign;
  return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(std::uint32_t position) {
  if (position >= ring_.size()) return DSERR_INVALIDPARAM;
  seekTo_.store(position - position % format_.nBlockAlign, std::memory_order_release);
  return DS_OK;
}

HRESULT SecondaryBuffer::GetVolume(std::int32_t* volume) {
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  *volume = volume_;
  return DS_OK;
}

HRESULT SecondaryBuffer::SetVolume(std::int32_t volume) {
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  volume_ = volume;
  UpdateGains();
  return DS_OK;
}

HRESULT SecondaryBuffer::SetPan(std::int32_t pan) {
  if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  pan_ = pan;
  UpdateGains();
  return DS_OK;
}

void SecondaryBuffer::UpdateGains() {
  // Pan lowers one side only: to the right it attenuates the left channel, and vice versa.
  leftGain_.store(Gain(volume_ - std::max(pan_, 0)), std::memory_order_relaxed);
  rightGain_.store(Gain(volume_ + std::min(pan_, 0)), std::memory_order_relaxed);
}

HRESULT SecondaryBuffer::GetFrequency(std::uint32_t* frequency) {
  if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  if (frequency == nullptr) return DSERR_INVALIDPARAM;
  *frequency = frequency_.load(std::memory_order_relaxed);
  return DS_OK;
}

HRESULT SecondaryBuffer::SetFrequency(std::uint32_t frequency) {
  if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  // 0 restores the format's own rate.
  if (frequency == 0) frequency = format_.nSamplesPerSec;
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  frequency_.store(frequency, std::memory_order_relaxed);
  return DS_OK;
}

HRESULT SecondaryBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** first,
                              std::uint32_t* firstLength, void** second,
                              std::uint32_t* secondLength, std::uint32_t flags) {
  constexpr std::uint32_t kFromWriteCursor = 0x1;
  constexpr std::uint32_t kEntireBuffer = 0x2;
  const auto size = static_cast<std::uint32_t>(ring_.size());
  if (first == nullptr || firstLength == nullptr) return DSERR_INVALIDPARAM;
  if ((flags & kFromWriteCursor) != 0) GetCurrentPosition(nullptr, &offset);
  if ((flags & kEntireBuffer) != 0) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  const std::uint32_t head = std::min(bytes, size - offset);
  *first = ring_.data() + offset;
  *firstLength = head;
  if (second != nullptr) *second = head < bytes ? ring_.data() : nullptr;
  if (secondLength != nullptr) *secondLength = bytes - head;
  if (head < bytes && second == nullptr) return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT SecondaryBuffer::Unlock(void* first, std::uint32_t firstLength, void* second,
                                std::uint32_t secondLength) {
  const auto inside = [this](void* part, std::uint32_t length) {
    if (part == nullptr) return length == 0;
    const auto* begin = static_cast<std::uint8_t*>(part);
    return begin >= ring_.data() && begin + length <= ring_.data() + ring_.size();
  };
  if (!inside(first, firstLength) || !inside(second, secondLength)) return DSERR_INVALIDPARAM;
  // Publishes what was written to the audio thread.
  unlocks_.fetch_add(1, std::memory_order_release);
  return DS_OK;
}

HRESULT SecondaryBuffer::Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) {
  if (reserved != 0 || priority != 0) return DSERR_INVALIDPARAM;
  looping_.store((flags & DSBPLAY_LOOPING) != 0, std::memory_order_relaxed);
  playing_.store(true, std::memory_order_release);
  return DS_OK;
}

HRESULT SecondaryBuffer::Stop() {
  playing_.store(false, std::memory_order_release);
  return DS_OK;
}

HRESULT SecondaryBuffer::GetFormat(WAVEFORMATEX* format, std::uint32_t size,
                                   std::uint32_t* written) {
  if (format == nullptr || size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
  *format = format_;
  if (written != nullptr) *written = sizeof(WAVEFORMATEX);
  return DS_OK;
}

HRESULT SecondaryBuffer::SetFormat(const WAVEFORMATEX*) { return DSERR_INVALIDCALL; }

void SecondaryBuffer::ResetHistory() {
  historyLeft_.fill(0.0f);
  historyRight_.fill(0.0f);
  position_ = kHistory;
  fetched_ = kHistory;
  phase_ = 0.0;
}

void SecondaryBuffer::FetchFrame() {
  // The frame `fetched_ - position_` frames after the cursor, around the ring.
  const auto offset = static_cast<std::int64_t>(fetched_ - position_);
  const auto count = static_cast<std::int64_t>(frameCount_);
  const auto frame = static_cast<std::uint32_t>(((cursorFrame_ + offset) % count + count) % count);
  float left;
  float right;
  ReadStereoFrame(ring_.data() + static_cast<std::size_t>(frame) * format_.nBlockAlign,
                  format_.nChannels, format_.wBitsPerSample, left, right);
  const std::size_t index = fetched_ % kHistory;
  historyLeft_[index] = historyLeft_[index + kHistory] = left;
  historyRight_[index] = historyRight_[index + kHistory] = right;
  ++fetched_;
}

const float* SecondaryBuffer::ScaledRow(const SincKernel& kernel, float scale, int index) {
  // Rows for the current speed-up are worked out as the phases come up, so a change of
  // frequency costs a little over the next few hundred frames rather than all at once.
  if (scale != scaledFor_) {
    scaledReady_.fill(false);
    scaledFor_ = scale;
  }
  float* row = scaledRows_.get() + static_cast<std::size_t>(index) * 2 * SincKernel::kMaxHalfTaps;
  if (!scaledReady_[index]) {
    kernel.ScaledWeights(static_cast<float>(index) / SincKernel::kPhases, scale, row);
    scaledReady_[index] = true;
  }
  return row;
}

void SecondaryBuffer::Interpolate(const SincKernel& kernel, float scale, int half,
                                  const float* historyLeft, const float* historyRight, float& left,
                                  float& right) {
  const float* lower = nullptr;
  const float* upper = nullptr;
  float fraction = 0.0f;
  int taps = 2 * SincKernel::kHalfTaps;
  if (scale >= 1.0f) {
    kernel.UnitRows(static_cast<float>(phase_), lower, upper, fraction);
  } else {
    const float position = static_cast<float>(phase_) * SincKernel::kPhases;
    const int index = std::min(static_cast<int>(position), SincKernel::kPhases - 1);
    fraction = position - static_cast<float>(index);
    lower = ScaledRow(kernel, scale, index);
    upper = ScaledRow(kernel, scale, index + 1);
    taps = 2 * half;
  }
  // Four partial sums per side keep the taps independent of each other.
  float sumLeft[4] = {};
  float sumRight[4] = {};
  for (int j = 0; j < taps; j += 4) {
    for (int k = 0; k < 4; ++k) {
      const float weight = lower[j + k] + (upper[j + k] - lower[j + k]) * fraction;
      sumLeft[k] += weight * historyLeft[j + k];
      sumRight[k] += weight * historyRight[j + k];
    }
  }
  left = (sumLeft[0] + sumLeft[1]) + (sumLeft[2] + sumLeft[3]);
  right = (sumRight[0] + sumRight[1]) + (sumRight[2] + sumRight[3]);
}

bool SecondaryBuffer::StartPass() {
  std::uint32_t seek = seekTo_.load(std::memory_order_acquire);
  if (seek != kNoSeek) {
    cursorFrame_ = seek / format_.nBlockAlign;
    ResetHistory();
    playedFrames_ = 0;
    played_.store(0, std::memory_order_release);
    cursor_.store(seek, std::memory_order_release);
    seekTo_.compare_exchange_strong(seek, kNoSeek);
  }
  if (!playing_.load(std::memory_order_acquire)) return false;
  unlocks_.load(std::memory_order_acquire);
  return true;
}

bool SecondaryBuffer::MoveCursor(std::uint64_t frames, bool looping) {
  if (!looping) frames = std::min<std::uint64_t>(frames, frameCount_ - cursorFrame_);
  playedFrames_ += frames;
  const std::uint64_t cursor = cursorFrame_ + frames;
  if (cursor < frameCount_) {
    cursorFrame_ = static_cast<std::uint32_t>(cursor);
    return true;
  }
  if (!looping) {
    // A buffer played once stops at its end.
    cursorFrame_ = 0;
    ResetHistory();
    playing_.store(false, std::memory_order_release);
    return false;
  }
  cursorFrame_ = static_cast<std::uint32_t>(cursor % frameCount_);
  return true;
}

void SecondaryBuffer::PublishCursor() {
  played_.store(playedFrames_, std::memory_order_release);
  cursor_.store(cursorFrame_ * format_.nBlockAlign, std::memory_order_release);
}

void SecondaryBuffer::MixInto(float* mix, std::uint32_t frames, std::uint32_t outputRate) {
  if (!StartPass()) return;

  const std::uint32_t frequency = frequency_.load(std::memory_order_relaxed);
  const float leftGain = leftGain_.load(std::memory_order_relaxed);
  const float rightGain = rightGain_.load(std::memory_order_relaxed);
  const bool looping = looping_.load(std::memory_order_relaxed);
  const bool direct = frequency == outputRate;
  // Back at the output rate the fraction is dropped: a jump of less than one frame.
  if (direct) phase_ = 0.0;
  const double step = static_cast<double>(frequency) / outputRate;
  const float scale = static_cast<float>(std::min(1.0, 1.0 / step));
  const int half = SincKernel::HalfTaps(scale);
  const SincKernel& kernel = SincKernel::Instance();

  for (std::uint32_t i = 0; i < frames; ++i) {
    float left;
    float right;
    std::uint32_t advance;
    if (direct) {
      while (fetched_ <= position_) FetchFrame();
      const std::size_t index = position_ % kHistory;
      left = historyLeft_[index];
      right = historyRight_[index];
      advance = 1;
    } else {
      fetched_ = std::max(fetched_, position_ + 1 - half);
      while (fetched_ <= position_ + half) FetchFrame();
      const std::size_t start = (position_ + 1 - half) % kHistory;
      Interpolate(kernel, scale, half, historyLeft_.data() + start, historyRight_.data() + start,
                  left, right);
      phase_ += step;
      const double whole = std::floor(phase_);
      phase_ -= whole;
      advance = static_cast<std::uint32_t>(whole);
    }
    mix[2 * i] += left * leftGain;
    mix[2 * i + 1] += right * rightGain;
    position_ += advance;
    if (!MoveCursor(advance, looping)) break;
  }
  PublishCursor();
}

void SecondaryBuffer::Skip(std::uint32_t frames, std::uint32_t outputRate) {
  if (!StartPass()) return;
  const std::uint32_t frequency = frequency_.load(std::memory_order_relaxed);
  std::uint64_t advance = frames;
  if (frequency == outputRate) {
    phase_ = 0.0;
  } else {
    const double moved = phase_ + static_cast<double>(frequency) / outputRate * frames;
    advance = static_cast<std::uint64_t>(std::floor(moved));
    phase_ = moved - std::floor(moved);
  }
  // The history no longer leads up to the cursor; a later mix starts it afresh.
  const double phase = phase_;
  ResetHistory();
  phase_ = phase;
  MoveCursor(advance, looping_.load(std::memory_order_relaxed));
  PublishCursor();
}

}  // namespace turnova
