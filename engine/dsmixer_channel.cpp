#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "engine/cue_send.h"
#include "engine/dsmixer.h"
#include "engine/media_time.h"
#include "engine/pcm_samples.h"

namespace turnova {

namespace {

// The flags of a channel's streaming buffer: an accurate play cursor, audible whatever window
// has the focus, and volume, pan and frequency control.
constexpr std::uint32_t kStreamingBufferFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS |
                                                DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                                DSBCAPS_CTRLFREQUENCY;

std::int32_t Ms(std::int64_t mediaTime) {
  return static_cast<std::int32_t>(mediaTime / kMediaUnitsPerMs);
}

}  // namespace

TDSMixerChannel::TDSMixerChannel(TDSMixer& Mixer, const std::string& FileName)
    : Mixer_(Mixer), FileName_(FileName), TimeRing_(std::make_unique<TDSMixerChannelTime>()) {
  Reader_ = Mixer_.OpenReader(FileName);
  Format_ = Reader_->Format();
  // Worked out wide: a crafted header can ask for sizes beyond 32 bits, which are refused.
  const std::uint64_t segment =
      std::uint64_t{Format_.nSamplesPerSec} * 250 / 1000 * Format_.nBlockAlign;
  const std::uint64_t buffer = segment * Mixer_.SegmentCount();
  DSCheck(CheckStreamingBuffer(Format_, buffer));
  SegmentSize_ = static_cast<std::uint32_t>(segment);
  BufferSize_ = static_cast<std::uint32_t>(buffer);
  Duration_ = static_cast<std::uint32_t>(Reader_->MediaDuration() / kMediaUnitsPerMs);
  if (Duration_ == 0) throw std::runtime_error("Audio file is empty.");
  // The ring takes a pair per segment written (two for segment 0) and two per return to the
  // file's start; the lookup walks at most all but two of its slots.
  const std::uint64_t bufferMs = std::uint64_t{Mixer_.SegmentCount()} * 250;
  const std::uint64_t passesPerBuffer = (bufferMs + Duration_ - 1) / Duration_;
  ShortFile_ = Mixer_.SegmentCount() + 1 + 2 * passesPerBuffer > TDSMixerChannelTime::kSlots - 2;
  Mixer_.ChannelNotify(this, cnAdd);
}

TDSMixerChannel::~TDSMixerChannel() = default;

void TDSMixerChannel::Destroy() {
  if (Destroying_) return;
  Destroying_ = true;
  // What the stop raises (an OnStop handler, say) is passed on once the channel is gone.
  std::exception_ptr failure;
  try {
    Stop();
  } catch (...) {
    failure = std::current_exception();
  }
  StopCue();
  OutputBuffer_.reset();
  Reader_.reset();
  Staging_.reset();
  TimeRing_.reset();
  Mixer_.ChannelNotify(this, cnRemove);
  delete this;
  if (failure) std::rethrow_exception(failure);
}

void TDSMixerChannel::Play() { PlayAfter(0); }

void TDSMixerChannel::PlayAfter(std::uint64_t OutputFrames) {
  if (!Playing_) {
    PrepareBuffer();
    Prefill();
    OutputBuffer_->SetVolume(Volume_);
  }
  if (!Playing_ || Paused_) OutputBuffer_->DelayStart(OutputFrames);
  Playing_ = true;
  Paused_ = false;
  OutputBuffer_->Play(DSBPLAY_LOOPING);
  // A Play while playing goes on as it was, in the headphones too.
  if (!CueBuffer_) StartCue();
  Mixer_.ChannelNotify(this, cnPlay);
  ScheduleStop();
}

void TDSMixerChannel::Nudge(std::uint32_t Value, std::uint64_t OutputFrames) {
  if (OutputBuffer_ && Playing_ && !Paused_) OutputBuffer_->Nudge(Value, OutputFrames);
}

void TDSMixerChannel::Pause() {
  if (Paused_ || !Playing_) return;
  Fading_ = false;
  Paused_ = true;
  OutputBuffer_->Stop();
  StopCue();
}

void TDSMixerChannel::Stop() {
  if (OutputBuffer_) OutputBuffer_->Stop();
  StopCue();
  const bool wasPlaying = Playing_;
  Playing_ = false;
  Fading_ = false;
  Paused_ = false;
  EndMediaTime_ = 0;
  EndTick_ = 0;
  SegmentsWritten_ = 0;
  EndBytes_.reset();
  PassBytes_ = 0;
  StopBytes_.reset();
  ++Stops_;
  ApplyPendingFrequency();
  Reader_->Seek(0);
  if (wasPlaying) Mixer_.DoStop(this);
}

void TDSMixerChannel::Fade(std::int32_t Time, std::int32_t EndVolume) {
  if (EndVolume > DSBVOLUME_MAX || EndVolume < DSBVOLUME_MIN) {
    throw std::runtime_error("Fade error: EndVolume out of range");
  }
  if (Time < 0 || Time > 60000) throw std::runtime_error("Fade error: Time out of range");
  if (!Playing_ || Paused_) return;
  const std::uint32_t now = Mixer_.Now();
  FadeStartTick_ = now;
  FadeEndTick_ = now + static_cast<std::uint32_t>(Time);
  FadeStartVolume_ = OutputBuffer_->GetVolume();
  FadeEndVolume_ = EndVolume;
  Fading_ = true;
  Mixer_.ChannelNotify(this, cnFadeStarted);
}

std::int32_t TDSMixerChannel::Volume() {
  if (OutputBuffer_) Volume_ = OutputBuffer_->GetVolume();
  return Volume_;
}

void TDSMixerChannel::SetVolume(std::int32_t value) {
  if (value >= DSBVOLUME_MIN && value <= DSBVOLUME_MAX) {
    Fading_ = false;
    Volume_ = value;
  }
  if (OutputBuffer_) OutputBuffer_->SetVolume(Volume_);
}

void TDSMixerChannel::SetGainDb(double value) {
  if (!std::isfinite(value)) return;
  GainDb_ = value;
  if (OutputBuffer_) OutputBuffer_->SetGain(static_cast<float>(std::pow(10.0, GainDb_ / 20)));
}

void TDSMixerChannel::SetPan(std::int32_t value) {
  if (OutputBuffer_) OutputBuffer_->SetPan(value);
}

void TDSMixerChannel::SetEq(const DeckEqSettings& settings) {
  Eq_ = settings;
  if (OutputBuffer_) OutputBuffer_->SetEq(Eq_);
  if (CueBuffer_) CueBuffer_->SetEq(Eq_);
}

std::uint32_t TDSMixerChannel::Frequency() {
  if (PendingFrequency_) return *PendingFrequency_;
  return OutputBuffer_ ? OutputBuffer_->GetFrequency() : 0;
}

void TDSMixerChannel::SetFrequency(std::uint32_t value) {
  if (!OutputBuffer_) return;
  if (KeyLock() && Playing_ && SegmentsWritten_ != 0 && RewroteSinceRefill_) {
    // A dragged slider moves many times between refills, and stretching what lies ahead again
    // is costly: after the first move, the next refill takes the latest frequency and its
    // stretch together, so the sound already written keeps its pitch until then. A value the
    // buffer refuses is refused now, as it would be without key lock.
    if (value != 0 && (value < DSBFREQUENCY_MIN || value > DSBFREQUENCY_MAX))
      OutputBuffer_->SetFrequency(value);
    PendingFrequency_ = value;
    return;
  }
  PendingFrequency_.reset();
  ApplyFrequency(value);
  RewroteSinceRefill_ = KeyLock() && Playing_;
}

void TDSMixerChannel::ApplyPendingFrequency() {
  if (!PendingFrequency_) return;
  const std::uint32_t frequency = *PendingFrequency_;
  PendingFrequency_.reset();
  ApplyFrequency(frequency);
}

void TDSMixerChannel::ApplyFrequency(std::uint32_t value) {
  if (value == OutputBuffer_->GetFrequency()) return;
  OutputBuffer_->SetFrequency(value);
  Reader_->SetSpeed(static_cast<double>(OutputBuffer_->GetFrequency()) / Format_.nSamplesPerSec);
  if (CueSend_) CueSend_->KeepInStep(OutputBuffer_->GetFrequency());
  if (KeyLock()) RewriteAhead();
  ScheduleStop();
}

void TDSMixerChannel::SetLoop(bool value) {
  if (value == Loop_) return;
  Loop_ = value;
  // The end to stop at is the end of the pass playing when looping is switched off.
  StopBytes_.reset();
  EndTick_ = 0;
  if (!Loop_) ScheduleStop();
}

std::int32_t TDSMixerChannel::Position() {
  if (OutputBuffer_ && Playing_) {
    // A buffer that ran dry waits where the writing ends, at the newest pair of the ring; the
    // older pairs there are of the sound it held before.
    if (SegmentsWritten_ != 0 && RanDry()) {
      const int newest =
          (TimeRing_->NextSlot + TDSMixerChannelTime::kSlots - 1) % TDSMixerChannelTime::kSlots;
      return TimeRing_->MediaTimes[static_cast<std::size_t>(newest)];
    }
    const auto time = TimeRing_->FindPosTime(static_cast<std::int32_t>(PlayCursor()));
    return time ? *time : PlayedMediaTime();
  }
  const std::int64_t time = Reader_->CurrentTime();
  // Floored to whole milliseconds.
  const std::int64_t ms = time / kMediaUnitsPerMs - (time % kMediaUnitsPerMs < 0 ? 1 : 0);
  return static_cast<std::int32_t>(ms);
}

void TDSMixerChannel::SetPosition(std::int32_t value) {
  const std::int64_t time = static_cast<std::int64_t>(value) * kMediaUnitsPerMs;
  if (time == Reader_->CurrentTime()) return;
  Stop();
  Reader_->Seek(time);
}

double TDSMixerChannel::MediaFrame() {
  const double rate = Format_.nSamplesPerSec;
  if (!OutputBuffer_ || !Playing_ || SegmentsWritten_ == 0) {
    return static_cast<double>(Reader_->CurrentTime()) * rate / (1000.0 * kMediaUnitsPerMs);
  }
  // Until the first end the cursor has played the file in order from the prefill's start;
  // after it (or once the buffer ran dry) the time ring's millisecond is what is known.
  const std::uint64_t played = PlayedBytes();
  if (RanDry() || (EndBytes_ && played >= *EndBytes_)) return Position() * rate / 1000;
  return PrefillStartFrame_ + static_cast<double>(played / Format_.nBlockAlign);
}

std::uint32_t TDSMixerChannel::PlayCursor() {
  return OutputBuffer_ ? OutputBuffer_->GetCurrentPosition() : 0;
}

void TDSMixerChannel::PrepareBuffer() {
  if (OutputBuffer_) return;
  Mixer_.OpenDevice();
  // Allocated once for the channel's life and reused by every refill.
  if (!Staging_) Staging_ = std::make_unique_for_overwrite<std::uint8_t[]>(BufferSize_);
  SegmentStarts_.resize(Mixer_.SegmentCount());
  DSBUFFERDESC description;
  description.dwFlags = kStreamingBufferFlags;
  description.dwBufferBytes = BufferSize_;
  description.lpwfxFormat = &Format_;
  OutputBuffer_ = std::make_unique<TDirectSoundBuffer>(*Mixer_.Output(), description);
  // A segment the refills did not write again in time is heard as silence, never a second time.
  OutputBuffer_->SetStreaming(true);
  // A new buffer plays at the file's own rate.
  Reader_->SetSpeed(1.0);
  OutputBuffer_->SetVolume(Volume_);
  OutputBuffer_->SetEq(Eq_);
  OutputBuffer_->SetGain(static_cast<float>(std::pow(10.0, GainDb_ / 20)));
  Mixer_.Output()->Primary().Play(DSBPLAY_LOOPING);
}

void TDSMixerChannel::Prefill() {
  if (SegmentsWritten_ != 0) return;
  PrepareBuffer();
  OutputBuffer_->SetCurrentPosition(0);
  PrefillStartMs_ = Ms(Reader_->CurrentTime());
  PrefillStartFrame_ = static_cast<double>(Reader_->CurrentTime()) * Format_.nSamplesPerSec /
                       (1000.0 * kMediaUnitsPerMs);
  FillBuffer();
}

void TDSMixerChannel::FillBuffer() {
  ApplyPendingFrequency();
  RewroteSinceRefill_ = false;
  if (CueSend_) CueSend_->KeepInStep(OutputBuffer_->GetFrequency());
  const std::uint32_t segmentCount = Mixer_.SegmentCount();
  for (;;) {
    const std::uint32_t cursorSegment = PlayCursor() / SegmentSize_;
    const std::uint32_t writeSegment = SegmentsWritten_ % segmentCount;
    // The segment under the cursor is written only when the cursor waits at its start for it:
    // the buffer ran dry there.
    if (cursorSegment == writeSegment && SegmentsWritten_ != 0 && !RanDry()) return;

    const std::uint32_t start = writeSegment * SegmentSize_;
    const std::uint64_t streamOffset = std::uint64_t{SegmentsWritten_} * SegmentSize_;
    SegmentStarts_[writeSegment] = Reader_->CurrentTime();
    std::uint32_t got = Reader_->Read(Staging_.get() + start, SegmentSize_);
    if (writeSegment == 0) TimeRing_->AddPosTime(0, Ms(Reader_->SampleStart()));
    TimeRing_->AddPosTime(static_cast<std::int32_t>(start + got), Ms(Reader_->SampleEnd()));
    if (got < SegmentSize_) {
      const bool firstEnd = EndMediaTime_ == 0;
      if (firstEnd) EndMediaTime_ = Ms(Reader_->SampleEnd());
      NoteEnd(streamOffset + got);
      got = WrapToStart(start, streamOffset, got);
      // The end is timed once it is written: the first end, or the end of the pass during which
      // looping was switched off.
      if (firstEnd || !StopBytes_) {
        const std::uint32_t stops = Stops_;
        ScheduleStop();
        // Timing it may stop the channel at once (and an OnStop handler may even play it again
        // from a new prefill); what this refill read is no longer wanted then.
        if (Stops_ != stops) return;
      }
    }

    WriteSegment(start);
    ++SegmentsWritten_;
  }
}

void TDSMixerChannel::WriteSegment(std::uint32_t start) {
  void* first = nullptr;
  std::uint32_t firstLength = 0;
  void* second = nullptr;
  std::uint32_t secondLength = 0;
  OutputBuffer_->Lock(start, SegmentSize_, first, firstLength, second, secondLength, 0);
  std::memcpy(first, Staging_.get() + start, firstLength);
  OutputBuffer_->Unlock(first, firstLength, nullptr, 0);
}

std::uint32_t TDSMixerChannel::WrapToStart(std::uint32_t segmentStart,
                                           std::optional<std::uint64_t> streamOffset,
                                           std::uint32_t got) {
  // The buffer always goes on with the file's start after its end; Loop only decides whether
  // the mixer stops the channel when the end is heard.
  while (got < SegmentSize_) {
    Reader_->Seek(0);
    const std::uint32_t n = Reader_->Read(Staging_.get() + segmentStart + got, SegmentSize_ - got);
    if (n == 0) {
      // The file yields nothing even from its start: silence for the rest of the segment.
      std::memset(Staging_.get() + segmentStart + got, SilenceByte(Format_), SegmentSize_ - got);
      return SegmentSize_;
    }
    if (streamOffset) {
      TimeRing_->AddPosTime(static_cast<std::int32_t>(segmentStart + got),
                            Ms(Reader_->SampleStart()));
      TimeRing_->AddPosTime(static_cast<std::int32_t>(segmentStart + got + n),
                            Ms(Reader_->SampleEnd()));
    }
    got += n;
    if (got < SegmentSize_ && streamOffset) NoteEnd(*streamOffset + got);
  }
  return got;
}

void TDSMixerChannel::NoteEnd(std::uint64_t offset) {
  if (!EndBytes_) {
    EndBytes_ = offset;
  } else if (PassBytes_ == 0 && offset > *EndBytes_) {
    PassBytes_ = offset - *EndBytes_;
  }
}

std::optional<std::uint64_t> TDSMixerChannel::PassEnd(std::uint64_t played) const {
  if (!EndBytes_) return std::nullopt;
  if (played <= *EndBytes_) return EndBytes_;
  if (PassBytes_ == 0) return std::nullopt;
  const std::uint64_t passes = (played - *EndBytes_ + PassBytes_ - 1) / PassBytes_;
  return *EndBytes_ + passes * PassBytes_;
}

bool TDSMixerChannel::RanDry() {
  return PlayedBytes() >= std::uint64_t{SegmentsWritten_} * SegmentSize_;
}

std::uint64_t TDSMixerChannel::PlayedBytes() {
  return OutputBuffer_ ? OutputBuffer_->GetPlayedBytes() : 0;
}

std::int32_t TDSMixerChannel::PlayedMediaTime() {
  const double bytesPerMs =
      Format_.nSamplesPerSec * static_cast<double>(Format_.nBlockAlign) / 1000;
  const std::uint64_t played = PlayedBytes();
  if (!EndBytes_ || played < *EndBytes_) {
    return PrefillStartMs_ + static_cast<std::int32_t>(static_cast<double>(played) / bytesPerMs);
  }
  std::uint64_t intoPass = played - *EndBytes_;
  if (PassBytes_ != 0) intoPass %= PassBytes_;
  return static_cast<std::int32_t>(static_cast<double>(intoPass) / bytesPerMs);
}

void TDSMixerChannel::ScheduleStop() {
  if (EndMediaTime_ == 0 || Loop_ || !Playing_) return;
  // The end is fixed in bytes once: a later timing (a new frequency, a resume) counts down to the
  // same end, even when the device has already played past it.
  if (!StopBytes_) StopBytes_ = PassEnd(PlayedBytes());
  // The end of the pass under the cursor is not written yet; the refill that writes it times it.
  if (!StopBytes_) return;
  RetimeEnd();
  Mixer_.ChannelNotify(this, cnReschedule);
}

std::int32_t TDSMixerChannel::RealMsToEnd() {
  // Only a channel whose end is fixed has an end tick to time.
  const std::uint64_t played = PlayedBytes();
  const std::uint64_t end = StopBytes_.value_or(played);
  if (played >= end) return 0;
  const double frames = static_cast<double>(end - played) / Format_.nBlockAlign;
  return static_cast<std::int32_t>(frames * 1000 / OutputBuffer_->GetFrequency());
}

void TDSMixerChannel::RetimeEnd() {
  EndTick_ = Mixer_.Now() + static_cast<std::uint32_t>(RealMsToEnd());
}

bool TDSMixerChannel::EndHeardWithin(std::int32_t ms) {
  const std::uint64_t played = PlayedBytes();
  const std::uint64_t end = StopBytes_.value_or(played);
  if (played >= end) return true;
  // In whole frames, so a single frame still to play is not taken for none.
  const std::uint64_t framesLeft = (end - played) / Format_.nBlockAlign;
  return framesLeft * 1000 <= std::uint64_t(std::max(ms, 0)) * OutputBuffer_->GetFrequency();
}

void TDSMixerChannel::ReleaseOutput() {
  if (Playing_ || !OutputBuffer_) return;
  Volume_ = OutputBuffer_->GetVolume();
  OutputBuffer_.reset();
}

void TDSMixerChannel::FadeStep() {
  if (!Fading_) return;
  const std::uint32_t now = Mixer_.Now();
  if (tick_difference(now, FadeEndTick_) < 0) {
    const std::int32_t elapsed = tick_difference(now, FadeStartTick_);
    const std::int32_t span = tick_difference(FadeEndTick_, FadeStartTick_);
    const std::int32_t volume =
        FadeStartVolume_ + (FadeEndVolume_ - FadeStartVolume_) * elapsed / span;
    OutputBuffer_->SetVolume(volume);
    return;
  }
  Fading_ = false;
  OutputBuffer_->SetVolume(FadeEndVolume_);
  Mixer_.DoEndFade(this);
}

}  // namespace turnova
