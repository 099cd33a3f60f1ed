#include <cstring>
#include <exception>
#include <stdexcept>

#include "engine/dsmixer.h"
#include "engine/media_time.h"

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
  Reader_ = std::make_unique<TAudioFileReader>(FileName);
  Format_ = Reader_->Format();
  SegmentSize_ = (Format_.nSamplesPerSec * 250 / 1000) * Format_.nBlockAlign;
  BufferSize_ = Mixer_.SegmentCount() * SegmentSize_;
  Duration_ = static_cast<std::uint32_t>(Reader_->MediaDuration() / kMediaUnitsPerMs);
  if (Duration_ == 0) throw std::runtime_error("Audio file is empty.");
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
  OutputBuffer_.reset();
  Reader_.reset();
  Staging_.reset();
  TimeRing_.reset();
  Mixer_.ChannelNotify(this, cnRemove);
  delete this;
  if (failure) std::rethrow_exception(failure);
}

void TDSMixerChannel::Play() {
  if (!Playing_) {
    PrepareBuffer();
    Prefill();
    OutputBuffer_->SetVolume(Volume_);
  }
  Playing_ = true;
  Paused_ = false;
  OutputBuffer_->Play(DSBPLAY_LOOPING);
  Mixer_.ChannelNotify(this, cnPlay);
  ScheduleStop();
}

void TDSMixerChannel::Pause() {
  if (Paused_ || !Playing_) return;
  Fading_ = false;
  Paused_ = true;
  OutputBuffer_->Stop();
}

void TDSMixerChannel::Stop() {
  if (OutputBuffer_) OutputBuffer_->Stop();
  const bool wasPlaying = Playing_;
  Playing_ = false;
  Fading_ = false;
  Paused_ = false;
  EndMediaTime_ = 0;
  EndTick_ = 0;
  SegmentsWritten_ = 0;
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

void TDSMixerChannel::SetPan(std::int32_t value) {
  if (OutputBuffer_) OutputBuffer_->SetPan(value);
}

std::uint32_t TDSMixerChannel::Frequency() {
  return OutputBuffer_ ? OutputBuffer_->GetFrequency() : 0;
}

void TDSMixerChannel::SetFrequency(std::uint32_t value) {
  if (!OutputBuffer_ || value == OutputBuffer_->GetFrequency()) return;
  OutputBuffer_->SetFrequency(value);
  ScheduleStop();
}

void TDSMixerChannel::SetLoop(bool value) {
  if (value == Loop_) return;
  Loop_ = value;
  if (!Loop_) ScheduleStop();
}

std::int32_t TDSMixerChannel::Position() {
  if (OutputBuffer_ && Playing_) {
    return TimeRing_->GetPosTime(static_cast<std::int32_t>(PlayCursor()));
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

std::uint32_t TDSMixerChannel::PlayCursor() {
  return OutputBuffer_ ? OutputBuffer_->GetCurrentPosition() : 0;
}

void TDSMixerChannel::PrepareBuffer() {
  if (OutputBuffer_) return;
  Mixer_.OpenDevice();
  // Allocated once for the channel's life and reused by every refill.
  if (!Staging_) Staging_ = std::make_unique_for_overwrite<std::uint8_t[]>(BufferSize_);
  DSBUFFERDESC description;
  description.dwFlags = kStreamingBufferFlags;
  description.dwBufferBytes = BufferSize_;
  description.lpwfxFormat = &Format_;
  OutputBuffer_ = std::make_unique<TDirectSoundBuffer>(*Mixer_.Output(), description);
  OutputBuffer_->SetVolume(Volume_);
  Mixer_.Output()->Primary().Play(DSBPLAY_LOOPING);
}

void TDSMixerChannel::Prefill() {
  if (SegmentsWritten_ != 0) return;
  PrepareBuffer();
  OutputBuffer_->SetCurrentPosition(0);
  FillBuffer();
}

void TDSMixerChannel::FillBuffer() {
  const std::uint32_t segmentCount = Mixer_.SegmentCount();
  for (;;) {
    const std::uint32_t cursorSegment = PlayCursor() / SegmentSize_;
    const std::uint32_t writeSegment = SegmentsWritten_ % segmentCount;
    if (cursorSegment == writeSegment && SegmentsWritten_ != 0) return;

    const std::uint32_t start = writeSegment * SegmentSize_;
    std::uint32_t got = Reader_->Read(Staging_.get() + start, SegmentSize_);
    if (writeSegment == 0) TimeRing_->AddPosTime(0, Ms(Reader_->SampleStart()));
    TimeRing_->AddPosTime(static_cast<std::int32_t>(start + got), Ms(Reader_->SampleEnd()));
    if (got < SegmentSize_) {
      if (EndMediaTime_ == 0) {
        EndMediaTime_ = Ms(Reader_->SampleEnd());
        ScheduleStop();
      }
      got = WrapToStart(start, got);
    }

    void* first = nullptr;
    std::uint32_t firstLength = 0;
    void* second = nullptr;
    std::uint32_t secondLength = 0;
    OutputBuffer_->Lock(start, SegmentSize_, first, firstLength, second, secondLength, 0);
    std::memcpy(first, Staging_.get() + start, firstLength);
    OutputBuffer_->Unlock(first, firstLength, nullptr, 0);
    ++SegmentsWritten_;
  }
}

std::uint32_t TDSMixerChannel::WrapToStart(std::uint32_t segmentStart, std::uint32_t got) {
  // The buffer always goes on with the file's start after its end; Loop only decides whether
  // the mixer stops the channel when the end is heard.
  while (got < SegmentSize_) {
    Reader_->Seek(0);
    const std::uint32_t n = Reader_->Read(Staging_.get() + segmentStart + got, SegmentSize_ - got);
    if (n == 0) {
      // The file yields nothing even from its start: silence for the rest of the segment.
      const int silence = Format_.wBitsPerSample == 8 ? 0x80 : 0;
      std::memset(Staging_.get() + segmentStart + got, silence, SegmentSize_ - got);
      return SegmentSize_;
    }
    TimeRing_->AddPosTime(static_cast<std::int32_t>(segmentStart + got),
                          Ms(Reader_->SampleStart()));
    TimeRing_->AddPosTime(static_cast<std::int32_t>(segmentStart + got + n),
                          Ms(Reader_->SampleEnd()));
    got += n;
  }
  return got;
}

void TDSMixerChannel::ScheduleStop() {
  if (EndMediaTime_ == 0 || Loop_ || !Playing_) return;
  RetimeEnd();
  Mixer_.ChannelNotify(this, cnReschedule);
}

std::int32_t TDSMixerChannel::RealMsToEnd() {
  const std::int32_t heard = TimeRing_->GetPosTime(static_cast<std::int32_t>(PlayCursor()));
  const std::int32_t remaining = EndMediaTime_ - heard;
  const double realMs =
      static_cast<double>(Format_.nSamplesPerSec) * remaining / OutputBuffer_->GetFrequency();
  return static_cast<std::int32_t>(realMs);
}

void TDSMixerChannel::RetimeEnd() {
  EndTick_ = Mixer_.Now() + static_cast<std::uint32_t>(RealMsToEnd());
}

bool TDSMixerChannel::EndHeardWithin(std::int32_t ms) {
  try {
    return RealMsToEnd() <= ms;
  } catch (const std::exception&) {
    // Without a position for the cursor only the end tick can tell.
    return true;
  }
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
