/*
 * Opens an output device, creates its buffers and runs the single stream that pulls sound from the
 * device's mixer. Secondary buffers are registered with the mixer, while the primary buffer passes
 * its play and format calls on to the device. Streams begin in StartStream and end in StopStream,
 * which also open and close the tap source. Changing the format, restarting and moving all stop
 * the stream first; the mixer and its buffers stay in place meanwhile.
 */
#include "engine/sound_device.h"

#include <utility>

#include "engine/pcm_samples.h"
#include "engine/secondary_buffer.h"

namespace turnova {

// The device's primary buffer stands for its output: its format is the mix format, and
// playing it starts the stream.
class SoundDevice::PrimaryBuffer : public SoundBuffer {
 public:
  explicit PrimaryBuffer(SoundDevice& device) : device_(device) {}

  HRESULT GetCurrentPosition(std::uint32_t*, std::uint32_t*) override { return DSERR_INVALIDCALL; }
  HRESULT SetCurrentPosition(std::uint32_t) override { return DSERR_INVALIDCALL; }
  HRESULT GetPlayedBytes(std::uint64_t*) override { return DSERR_INVALIDCALL; }
  HRESULT GetVolume(std::int32_t*) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT SetVolume(std::int32_t) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT SetPan(std::int32_t) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT GetFrequency(std::uint32_t*) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT SetFrequency(std::uint32_t) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT SetEq(const DeckEqSettings&) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT SetGain(float) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT DelayStart(std::uint64_t) override { return DSERR_INVALIDCALL; }
  HRESULT Nudge(std::uint32_t, std::uint64_t) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT Lock(std::uint32_t, std::uint32_t, void**, std::uint32_t*, void**, std::uint32_t*,
               std::uint32_t) override {
    return DSERR_PRIOLEVELNEEDED;
  }
  HRESULT Unlock(void*, std::uint32_t, void*, std::uint32_t) override { return DSERR_INVALIDCALL; }
  HRESULT Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) override {
    if (reserved != 0 || priority != 0 || (flags & DSBPLAY_LOOPING) == 0) {
      return DSERR_INVALIDPARAM;
    }
    return device_.StartStream();
  }
  // The output keeps running while the device lives.
  HRESULT Stop() override { return DS_OK; }
  HRESULT GetFormat(WAVEFORMATEX* format, std::uint32_t size, std::uint32_t* written) override {
    if (format == nullptr || size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *format = device_.mixer_.Format();
    if (written != nullptr) *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  HRESULT SetFormat(const WAVEFORMATEX* format) override {
    if (format == nullptr) return DSERR_INVALIDPARAM;
    return device_.SetPrimaryFormat(*format);
  }
  HRESULT SetStreaming(bool) override { return DSERR_INVALIDCALL; }

 private:
  SoundDevice& device_;
};

HRESULT SoundDevice::Create(SoundBackend& backend, const std::optional<std::string>& id,
                            std::unique_ptr<SoundDevice>& device) {
  const HRESULT result = backend.CheckDevice(id);
  if (result != DS_OK) return result;
  device.reset(new SoundDevice(backend, id));
  return DS_OK;
}

SoundDevice::SoundDevice(SoundBackend& backend, const std::optional<std::string>& id)
    : backend_(backend), id_(id), mixer_(kDefaultFormat) {}

// The stream has to end before the members go: they are destroyed in reverse order, which would
// release tapSource_ while the stream could still render into it.
SoundDevice::~SoundDevice() { StopStream(); }

std::uint64_t SoundDevice::Underruns() const {
  return endedStreamsUnderruns_ + (stream_ != nullptr ? stream_->Underruns() : 0) +
         mixer_.StarvedBuffers();
}

HRESULT SoundDevice::SetCooperativeLevel(void*, std::uint32_t) { return DS_OK; }

HRESULT SoundDevice::CreateSoundBuffer(const DSBUFFERDESC& description,
                                       std::unique_ptr<SoundBuffer>& buffer) {
  if (description.dwSize != 20) return DSERR_INVALIDPARAM;
  if ((description.dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
    if (description.dwBufferBytes != 0 || description.lpwfxFormat != nullptr) {
      return DSERR_INVALIDPARAM;
    }
    buffer = std::make_unique<PrimaryBuffer>(*this);
    return DS_OK;
  }
  const WAVEFORMATEX* format = description.lpwfxFormat;
  if (format == nullptr) return DSERR_INVALIDPARAM;
  if (!IsMixablePcm(*format)) return DSERR_BADFORMAT;
  const HRESULT size = CheckStreamingBuffer(*format, description.dwBufferBytes);
  if (size != DS_OK) return size;
  auto secondary = std::make_unique<SecondaryBuffer>(mixer_, *format, description.dwBufferBytes,
                                                     description.dwFlags);
  // `buffer` is assigned only once this has succeeded, so a failed call leaves what the caller
  // held untouched.
  if (!mixer_.Add(secondary.get())) return DSERR_ALLOCATED;
  buffer = std::move(secondary);
  return DS_OK;
}

HRESULT SoundDevice::SetPrimaryFormat(const WAVEFORMATEX& format) {
  if (!IsMixablePcm(format) || format.nSamplesPerSec < DSBFREQUENCY_MIN ||
      format.nSamplesPerSec > DSBFREQUENCY_MAX) {
    return DSERR_BADFORMAT;
  }
  // Read before StopStream clears stream_. Without a running stream the format is only stored, for
  // the next start to use.
  const bool running = stream_ != nullptr;
  StopStream();
  mixer_.SetFormat(format);
  return running ? StartStream() : DS_OK;
}

std::optional<std::string> SoundDevice::StreamFailure() {
  return stream_ != nullptr ? stream_->Failure() : std::nullopt;
}

HRESULT SoundDevice::RestartStream() {
  StopStream();
  return StartStream();
}

HRESULT SoundDevice::MoveStream(const std::optional<std::string>& id) {
  const HRESULT exists = backend_.CheckDevice(id);
  if (exists != DS_OK) return exists;
  StopStream();
  const std::optional<std::string> from = std::exchange(id_, id);
  // Before the first start only the identifier changes. stream_ cannot tell, as StopStream has
  // just cleared it.
  if (!streamStarted_) return DS_OK;
  const HRESULT result = StartStream();
  // The error returned stays that of the new device even when the former one plays again, so it
  // does not mean silence.
  if (result != DS_OK) {
    id_ = from;
    StartStream();
  }
  return result;
}

HRESULT SoundDevice::StartStream() {
  streamStarted_ = true;
  // A stream that has failed still counts as running here, so playing the primary buffer again
  // does not replace it; RestartStream stops it first.
  if (stream_ != nullptr) return DS_OK;
  // The tap is in place before the backend starts pulling, so it gets the sound from the first
  // frame.
  OpenTapSource();
  const HRESULT result = backend_.StartStream(id_, mixer_.Format(), mixer_, stream_);
  if (result != DS_OK) StopStream();
  return result;
}

void SoundDevice::StopStream() {
  // The count goes with the stream, so it is taken before the reset: 3 from ended streams and 2
  // from this one make 5.
  if (stream_ != nullptr) endedStreamsUnderruns_ += stream_->Underruns();
  stream_.reset();
  CloseTapSource();
}

void SoundDevice::CloseTapSource() {
  // This returns only after a render using the former tap has finished, so Close cannot meet a
  // write under way, even when SetTap swaps taps on a running stream.
  mixer_.SetTap(nullptr);
  // Nothing renders into the source any more: its reader takes what is left and lets it go.
  if (tapSource_ != nullptr) std::exchange(tapSource_, nullptr)->Close();
}

void SoundDevice::OpenTapSource() {
  if (tap_ == nullptr) return;
  tapSource_ = tap_->Open(mixer_.Format());
  // The mixer gets a bare pointer; tapSource_ keeps the source alive until CloseTapSource has
  // detached it.
  mixer_.SetTap(tapSource_.get());
}

void SoundDevice::SetTap(MasterTap* tap) {
  tap_ = tap;
  CloseTapSource();
  // Without a stream the new tap is only remembered, and StartStream opens its source.
  if (stream_ != nullptr) OpenTapSource();
}

}  // namespace turnova
