/*
 * Keeps a ring of PCM bytes that one thread fills and another resamples, pans and adds to a stereo
 * mix. The main thread obtains ring memory with Lock, hands it over with Unlock, and leaves its
 * settings in atomics; MixInto and Skip pick these up on the audio thread, starting with
 * StartPass, which takes up seeks, holds and stops. Each stretch of sound then goes to the cue
 * send, moves the private cursor and is published, in that order. A streaming buffer is also
 * limited by a count of bytes written in order, so it falls silent instead of replaying old ring
 * contents.
 */
#include "engine/secondary_buffer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/cue_send.h"
#include "engine/pcm_samples.h"
#include "engine/software_mixer.h"

namespace turnova {

namespace {

// A level in hundredths of a decibel as a factor; the minimum is silence.
float Gain(std::int32_t level) {
  // The test is "at or below" because UpdateGains passes volume and pan added together, which can
  // fall under the minimum. Otherwise 2000 units are a factor of ten: -2000 gives 0.1 and -600
  // about 0.5.
  if (level <= DSBVOLUME_MIN) return 0.0f;
  return static_cast<float>(std::pow(10.0, level / 2000.0));
}

}  // namespace

// The ring's size is fixed here for the buffer's life: 176400 bytes of 4-byte frames make 44100
// frames. Playback starts at the format's own rate until SetFrequency changes it.
SecondaryBuffer::SecondaryBuffer(SoftwareMixer& mixer, const WAVEFORMATEX& format,
                                 std::uint32_t bytes, std::uint32_t flags)
    : mixer_(mixer),
      format_(format),
      flags_(flags),
      frameCount_(bytes / format.nBlockAlign),
      ring_(bytes),
      frequency_(format.nSamplesPerSec),
      resampler_(format),
      eq_(mixer.Format().nSamplesPerSec) {
  PrepareForOutputRate(mixer.Format().nSamplesPerSec);
}

void SecondaryBuffer::PrepareForOutputRate(std::uint32_t outputRate) {
  PrepareFor(frequency_.load(std::memory_order_relaxed), outputRate);
  eq_.SetRate(outputRate);
}

// Scaling room is needed only when the source runs faster than the output, as 48000 into 44100
// does. Callers do this before they publish a frequency, so the audio thread finds the resampler
// ready.
void SecondaryBuffer::PrepareFor(std::uint32_t frequency, std::uint32_t outputRate) {
  if (frequency > outputRate) resampler_.ReserveScaling();
}

// The members are destroyed after this body, so the ring still exists while the mixer lets go of
// the buffer.
SecondaryBuffer::~SecondaryBuffer() { mixer_.Remove(this); }

HRESULT SecondaryBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) {
  // A pending seek counts as the position already, so a caller reads back what it has just set.
  // StartPass publishes the new cursor before it clears the seek, so whoever sees no seek here
  // finds the cursor that goes with it.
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
  // Rounded down to a whole frame: with 4-byte frames, 1003 becomes 1000.
  position -= position % format_.nBlockAlign;
  if (streaming_.load(std::memory_order_relaxed)) {
    // Nothing is written on from the new place yet. The audio thread takes up the seek before
    // it plays again; a buffer that plays now may run dry there until the writer goes on.
    writeOrigin_ = position;
    writtenBytes_ = 0;
    // This must come before the seek is published. An audio thread that took up the seek with the
    // old count would start from zero played frames and take stale ring contents for newly written
    // sound.
    writtenFrames_.store(0, std::memory_order_release);
  }
  seekTo_.store(position, std::memory_order_release);
  return DS_OK;
}

HRESULT SecondaryBuffer::SetStreaming(bool streaming) {
  // Only unlocks made while this is set are counted by NoteWritten, so it has to be on before the
  // data meant for streaming is written.
  streaming_.store(streaming, std::memory_order_release);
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

// With volume -600 and pan 1000 the left side gets the factor for -1600, about 0.16, and the right
// keeps that for -600, about 0.5. The separate gain multiplies both sides, so volume and pan can
// change without losing it.
void SecondaryBuffer::UpdateGains() {
  // Pan lowers one side only: to the right it attenuates the left channel, and vice versa.
  leftGain_.store(gain_ * Gain(volume_ - std::max(pan_, 0)), std::memory_order_relaxed);
  rightGain_.store(gain_ * Gain(volume_ + std::min(pan_, 0)), std::memory_order_relaxed);
}

HRESULT SecondaryBuffer::SetGain(float gain) {
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too. There is no upper limit except that the gain is finite.
  if (!(gain >= 0.0f) || !std::isfinite(gain)) return DSERR_INVALIDPARAM;
  gain_ = gain;
  UpdateGains();
  return DS_OK;
}

HRESULT SecondaryBuffer::DelayStart(std::uint64_t frames) {
  // Only a buffer that does not play yet has a start to put off.
  if (playing_.load(std::memory_order_acquire)) return DSERR_INVALIDCALL;
  // Counted in output frames, not in the buffer's own. The order is DelayStart, then Play; a Stop
  // in between clears the delay.
  startDelay_.store(frames, std::memory_order_release);
  return DS_OK;
}

HRESULT SecondaryBuffer::Nudge(std::uint32_t frequency, std::uint64_t frames) {
  if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  PrepareFor(frequency, mixer_.Format().nSamplesPerSec);
  // The frames last: the audio thread reads them first and then the frequency they go with.
  nudgeFrames_.store(0, std::memory_order_release);
  // While the count is zero, FrequencyFor falls back to the ordinary frequency, so the nudge's
  // frequency is replaced with no nudge in force. Passing zero `frames` therefore just cancels a
  // nudge.
  nudgeFrequency_.store(frequency, std::memory_order_release);
  nudgeFrames_.store(frames, std::memory_order_release);
  return DS_OK;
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
  // Checked after the replacement above, since a plain 0 lies below the minimum and would be
  // refused.
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  // Ready before the audio thread can see the frequency.
  PrepareFor(frequency, mixer_.Format().nSamplesPerSec);
  frequency_.store(frequency, std::memory_order_release);
  return DS_OK;
}

HRESULT SecondaryBuffer::SetEq(const DeckEqSettings& settings) {
  eq_.Set(settings);
  return DS_OK;
}

HRESULT SecondaryBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** first,
                              std::uint32_t* firstLength, void** second,
                              std::uint32_t* secondLength, std::uint32_t flags) {
  constexpr std::uint32_t kFromWriteCursor = 0x1;
  constexpr std::uint32_t kEntireBuffer = 0x2;
  const auto size = static_cast<std::uint32_t>(ring_.size());
  if (first == nullptr || firstLength == nullptr) return DSERR_INVALIDPARAM;
  // Play and write positions are the same here, so this locks from the cursor, or from a seek
  // still pending.
  if ((flags & kFromWriteCursor) != 0) GetCurrentPosition(nullptr, &offset);
  if ((flags & kEntireBuffer) != 0) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // A range past the ring's end is split in two: with a ring of 1000 bytes, offset 900 and 300
  // bytes, the first part is 100 bytes at 900 and the second 200 bytes at the start.
  const std::uint32_t head = std::min(bytes, size - offset);
  *first = ring_.data() + offset;
  *firstLength = head;
  if (second != nullptr) *second = head < bytes ? ring_.data() : nullptr;
  if (secondLength != nullptr) *secondLength = bytes - head;
  // A range that wraps needs somewhere to report its second part. The first outputs are already
  // filled in by now, so callers must go by the result.
  if (head < bytes && second == nullptr) return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT SecondaryBuffer::Unlock(void* first, std::uint32_t firstLength, void* second,
                                std::uint32_t secondLength) {
  const auto inside = [this](void* part, std::uint32_t length) {
    // A lock that did not wrap hands back a null second part, which is fine as long as its length
    // is zero.
    if (part == nullptr) return length == 0;
    const auto* begin = static_cast<std::uint8_t*>(part);
    return begin >= ring_.data() && begin + length <= ring_.data() + ring_.size();
  };
  if (!inside(first, firstLength) || !inside(second, secondLength)) return DSERR_INVALIDPARAM;
  if (streaming_.load(std::memory_order_relaxed))
    NoteWritten(first, firstLength, second, secondLength);
  // Publishes what was written to the audio thread.
  unlocks_.fetch_add(1, std::memory_order_release);
  return DS_OK;
}

void SecondaryBuffer::NoteWritten(void* first, std::uint32_t firstLength, void* second,
                                  std::uint32_t secondLength) {
  // A part that starts where the writing in order has reached goes on with it; any other part
  // rewrites what was written before.
  const auto size = static_cast<std::uint64_t>(ring_.size());
  for (const auto& [part, length] :
       {std::pair{first, firstLength}, std::pair{second, secondLength}}) {
    if (part == nullptr || length == 0) continue;
    const auto offset = static_cast<std::uint64_t>(static_cast<std::uint8_t*>(part) - ring_.data());
    // The parts are taken in order, since the second continues only once the first is counted. In
    // a ring of 1000 with origin 800 and 100 bytes written, writing is due at 900; a first part of
    // 100 bytes there makes the next due at 0, where the second part starts.
    if (offset == (writeOrigin_ + writtenBytes_) % size) writtenBytes_ += length;
  }
  // The division drops an unfinished frame, which is offered once the rest of its bytes arrive.
  writtenFrames_.store(writtenBytes_ / format_.nBlockAlign, std::memory_order_release);
}

HRESULT SecondaryBuffer::Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) {
  if (reserved != 0 || priority != 0) return DSERR_INVALIDPARAM;
  // Stored before the playing flag, whose release makes it visible to the audio thread. The cursor
  // is not touched: play goes on from where it stands.
  looping_.store((flags & DSBPLAY_LOOPING) != 0, std::memory_order_relaxed);
  playing_.store(true, std::memory_order_release);
  return DS_OK;
}

HRESULT SecondaryBuffer::Stop() {
  playing_.store(false, std::memory_order_release);
  // A stopped buffer forgets the start it waited for and the nudge it played.
  startDelay_.store(0, std::memory_order_release);
  nudgeFrames_.store(0, std::memory_order_release);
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

bool SecondaryBuffer::StartPass() {
  // Taken up before the checks for a hold or a stop, so a seek also takes effect in a buffer that
  // is silent at the moment.
  std::uint32_t seek = seekTo_.load(std::memory_order_acquire);
  if (seek != kNoSeek) {
    cursorFrame_ = seek / format_.nBlockAlign;
    resampler_.Reset();
    playedFrames_ = 0;
    played_.store(0, std::memory_order_release);
    cursor_.store(seek, std::memory_order_release);
    // Clears only the seek just taken up; if the main thread has set another meanwhile, the
    // exchange fails and that one waits for the next pass.
    seekTo_.compare_exchange_strong(seek, kNoSeek);
  }
  std::uint32_t hold = feederHold_.load(std::memory_order_acquire);
  // When the feeder has withdrawn its request in the meantime, the failed exchange leaves the
  // current state in `hold`, and the buffer plays on.
  if (hold == kHoldAsked && feederHold_.compare_exchange_strong(hold, kHolding)) hold = kHolding;
  if (hold == kHolding) return false;
  if (!playing_.load(std::memory_order_acquire)) return false;
  // The value is not needed: the acquiring load pairs with the increment in Unlock and makes the
  // written ring bytes visible to this pass.
  unlocks_.load(std::memory_order_acquire);
  return true;
}

bool SecondaryBuffer::MoveCursor(std::uint64_t frames, bool looping) {
  // With 1000 frames and the cursor at 990, moving by 30 reaches 20 in a looping buffer, while one
  // played once passes just 10 and stops.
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
    resampler_.Reset();
    playing_.store(false, std::memory_order_release);
    return false;
  }
  cursorFrame_ = static_cast<std::uint32_t>(cursor % frameCount_);
  return true;
}

void SecondaryBuffer::HoldForFeeder() {
  std::uint32_t plays = kPlays;
  // Exchanges only from the playing state, so asking again does not undo a hold already taken up.
  feederHold_.compare_exchange_strong(plays, kHoldAsked);
}

bool SecondaryBuffer::ResumeForFeeder() {
  std::uint32_t asked = kHoldAsked;
  // Success means the audio thread had not seen the request yet, so it is simply withdrawn. On
  // failure `asked` receives the actual state, and a hold under way stays until ReleaseForFeeder.
  if (feederHold_.compare_exchange_strong(asked, kPlays)) return false;
  return asked == kHolding;
}

void SecondaryBuffer::ReleaseForFeeder() { feederHold_.store(kPlays, std::memory_order_release); }

void SecondaryBuffer::SetCueSend(CueSend* send) {
  // Stored before the wait: a render that began after the wait could otherwise still pick up the
  // former send.
  cueSend_.store(send, std::memory_order_release);
  mixer_.WaitForRender();
}

void SecondaryBuffer::SendToCue(std::uint64_t frames) {
  CueSend* send = cueSend_.load(std::memory_order_acquire);
  if (send != nullptr && frames > 0) {
    send->Feed(ring_.data(), frameCount_, format_.nBlockAlign, cursorFrame_, frames);
  }
}

void SecondaryBuffer::PublishCursor() {
  played_.store(playedFrames_, std::memory_order_release);
  cursor_.store(cursorFrame_ * format_.nBlockAlign, std::memory_order_release);
}

std::uint64_t SecondaryBuffer::FramesWritten(std::uint64_t wanted) {
  if (!streaming_.load(std::memory_order_acquire)) return wanted;
  const std::uint64_t written = writtenFrames_.load(std::memory_order_acquire);
  // A seek zeroes the written count before the audio thread resets its played count, so played can
  // exceed written for a while; the comparison keeps the unsigned subtraction from wrapping. With
  // 1000 written and 900 played, 100 are left.
  const std::uint64_t left = written > playedFrames_ ? written - playedFrames_ : 0;
  if (left == 0) {
    NoteStarved();
    return 0;
  }
  starved_ = false;
  return std::min(wanted, left);
}

void SecondaryBuffer::NoteStarved() {
  // One dry spell counts once however many passes it lasts; FramesWritten clears the flag when
  // there is sound again.
  if (starved_) return;
  starved_ = true;
  mixer_.NoteStarvedBuffer();
  if (CueSend* send = cueSend_.load(std::memory_order_acquire)) send->Dry();
  // What the resampler has read ahead of the cursor is old sound: it starts afresh.
  resampler_.Reset();
}

std::uint32_t SecondaryBuffer::TakeStartDelay(std::uint32_t frames) {
  std::uint64_t delay = startDelay_.load(std::memory_order_acquire);
  if (delay == 0) return 0;
  const auto wait = static_cast<std::uint32_t>(std::min<std::uint64_t>(delay, frames));
  // A delay of 700 over blocks of 256 leaves 444, then 188, and the third block plays its last 68
  // frames. If Stop clears the delay meanwhile, the exchange fails and does not bring it back.
  startDelay_.compare_exchange_strong(delay, delay - wait, std::memory_order_acq_rel);
  return wait;
}

std::uint32_t SecondaryBuffer::FrequencyFor(std::uint32_t* part, std::uint64_t* nudge) {
  *nudge = nudgeFrames_.load(std::memory_order_acquire);
  if (*nudge == 0) return frequency_.load(std::memory_order_acquire);
  *part = static_cast<std::uint32_t>(std::min<std::uint64_t>(*part, *nudge));
  // Shortening the part makes the caller loop: a nudge with 100 frames left splits a block of 256
  // into 100 at this frequency and 156 at the ordinary one.
  return nudgeFrequency_.load(std::memory_order_acquire);
}

void SecondaryBuffer::PassNudge(std::uint64_t nudge, std::uint32_t part) {
  // A nudge the main thread set anew meanwhile is left whole.
  if (nudge != 0) nudgeFrames_.compare_exchange_strong(nudge, nudge - part);
}

void SecondaryBuffer::MixInto(float* mix, std::uint32_t frames, std::uint32_t outputRate) {
  if (!StartPass()) return;
  const std::uint32_t wait = TakeStartDelay(frames);
  // The mix is interleaved stereo, two floats to a frame; the skipped frames keep what other
  // sources have added.
  mix += 2 * std::size_t{wait};
  frames -= wait;
  while (frames > 0) {
    std::uint32_t part = frames;
    std::uint64_t nudge = 0;
    const std::uint32_t frequency = FrequencyFor(&part, &nudge);
    const bool whole = MixPart(mix, part, outputRate, frequency);
    PassNudge(nudge, part);
    if (!whole) return;
    mix += 2 * std::size_t{part};
    frames -= part;
  }
}

bool SecondaryBuffer::MixPart(float* mix, std::uint32_t frames, std::uint32_t outputRate,
                              std::uint32_t frequency) {
  if (!eq_.Engaged()) return Resample(mix, frames, outputRate, frequency);
  // Through the EQ on a block of its own, then into the mix; the rest after a block left short
  // (the end of a buffer played once, or of what a streaming one was written) is silence.
  bool whole = true;
  while (whole && frames > 0 && playing_.load(std::memory_order_relaxed)) {
    const std::uint32_t block = std::min(frames, kEqBlockFrames);
    // Resample adds to its target, so the block must start from zero or the previous one would
    // sound again.
    std::fill_n(eqBlock_.begin(), 2 * block, 0.0f);
    whole = Resample(eqBlock_.data(), block, outputRate, frequency);
    // The whole block is filtered even when it was only partly filled, with the zeros as its tail.
    eq_.Process(eqBlock_.data(), block);
    for (std::uint32_t i = 0; i < 2 * block; ++i) mix[i] += eqBlock_[i];
    mix += 2 * block;
    frames -= block;
  }
  return whole && frames == 0;
}

bool SecondaryBuffer::Resample(float* mix, std::uint32_t frames, std::uint32_t outputRate,
                               std::uint32_t frequency) {
  // Read once, so that the limit and the cursor's move follow the same choice if Play changes it
  // meanwhile.
  const bool looping = looping_.load(std::memory_order_relaxed);
  const StreamResampler::Ring ring{ring_.data(), frameCount_, cursorFrame_};
  const StreamResampler::Gains gains{leftGain_.load(std::memory_order_relaxed),
                                     rightGain_.load(std::memory_order_relaxed)};
  // A buffer played once goes no further than its end, a streaming one no further than what
  // was written.
  const std::uint64_t limit = FramesWritten(looping ? UINT64_MAX : frameCount_ - cursorFrame_);
  if (limit == 0) return false;
  const StreamResampler::Progress progress =
      resampler_.Mix(ring, mix, frames, frequency, outputRate, gains, limit);
  // Has to come before MoveCursor, because the send reads the ring from the cursor's old place.
  SendToCue(progress.passed);
  MoveCursor(progress.passed, looping);
  PublishCursor();
  // The rest of the block is silence.
  if (progress.mixed < frames && playing_.load(std::memory_order_relaxed) &&
      streaming_.load(std::memory_order_relaxed)) {
    // A buffer that reached its end has cleared the playing flag in MoveCursor, so a normal finish
    // is not counted as running dry.
    NoteStarved();
  }
  return progress.mixed == frames;
}

void SecondaryBuffer::Skip(std::uint32_t frames, std::uint32_t outputRate) {
  if (!StartPass()) return;
  frames -= TakeStartDelay(frames);
  while (frames > 0) {
    std::uint32_t part = frames;
    std::uint64_t nudge = 0;
    const std::uint32_t frequency = FrequencyFor(&part, &nudge);
    // The resampler tells how many source frames the output frames stand for, and a streaming
    // buffer is again held to what was written, so its cursor does not run past the writer while
    // unheard.
    const std::uint64_t passed = FramesWritten(resampler_.Skip(part, frequency, outputRate));
    SendToCue(passed);
    const bool going = MoveCursor(passed, looping_.load(std::memory_order_relaxed));
    PublishCursor();
    PassNudge(nudge, part);
    if (!going) return;
    frames -= part;
  }
}

}  // namespace turnova
