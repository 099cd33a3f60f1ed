#include "engine/cue_send.h"
#include "engine/dsmixer.h"
#include "engine/secondary_buffer.h"

namespace turnova {

namespace {

// How far ahead of the channel's cursor the headphones' copy is taken and written: beyond the
// sound either device asks for in one go, well short of what the refills keep written ahead.
constexpr std::uint32_t kCueLeadMs = 80;
// The headphones' ring, in 250 ms segments of the file's format.
constexpr std::uint32_t kCueSegments = 4;

SecondaryBuffer* Secondary(TDirectSoundBuffer& buffer) {
  return dynamic_cast<SecondaryBuffer*>(&buffer.Interface());
}

}  // namespace

void TDSMixerChannel::SetCue(TDSMixer* cue) {
  if (cue == CueMixer_) return;
  StopCue();
  CueMixer_ = cue;
  if (Playing_ && !Paused_) StartCue();
}

void TDSMixerChannel::StartCue() {
  StopCue();
  if (CueMixer_ == nullptr || !OutputBuffer_) return;
  SecondaryBuffer* source = Secondary(*OutputBuffer_);
  if (source == nullptr) return;
  CueMixer_->OpenDevice();
  DSBUFFERDESC description;
  description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLFREQUENCY;
  description.dwBufferBytes = SegmentSize_ * kCueSegments;
  description.lpwfxFormat = &Format_;
  CueBuffer_ = std::make_unique<TDirectSoundBuffer>(*CueMixer_->Output(), description);
  SecondaryBuffer* target = Secondary(*CueBuffer_);
  if (target == nullptr) {
    CueBuffer_.reset();
    return;
  }
  CueBuffer_->SetFrequency(OutputBuffer_->GetFrequency());
  CueBuffer_->SetEq(Eq_);
  const auto lead =
      static_cast<std::uint32_t>(std::uint64_t{Format_.nSamplesPerSec} * kCueLeadMs / 1000);
  CueSend_ = std::make_unique<CueSend>(*source, *target, lead);
  source->SetCueSend(CueSend_.get());
  CueBuffer_->Play(DSBPLAY_LOOPING);
  CueMixer_->Output()->Primary().Play(DSBPLAY_LOOPING);
}

void TDSMixerChannel::StopCue() {
  if (!CueBuffer_) return;
  if (SecondaryBuffer* source = OutputBuffer_ ? Secondary(*OutputBuffer_) : nullptr) {
    source->SetCueSend(nullptr);
  }
  CueBuffer_->Stop();
  CueBuffer_.reset();
  CueSend_.reset();
}

}  // namespace turnova
