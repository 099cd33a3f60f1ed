/*
 * Wraps a sound backend's result codes in exceptions and ties the lifetime of sound buffers to the
 * device they were made on. Opening a device also makes its primary buffer; further buffers are
 * built on the device and enter its list, which the device's destructor empties. The buffer calls
 * go straight to the backend object and pass its result through one check, so callers get plain
 * return values and need no result handling. The device must outlive its buffers, because they
 * hold a reference to it.
 */
#include "engine/DDirectSound.h"

#include <algorithm>
#include <cstdio>

namespace turnova {

namespace {

const char* ErrorText(HRESULT result) {
  switch (result) {
    case DSERR_UNSUPPORTED:
      return "The function called is not supported at this time";
    case DSERR_GENERIC:
      return "An undetermined error occured inside the DSound subsystem";
    case DSERR_NOAGGREGATION:
      return "This object does not support aggregation";
    case DSERR_OUTOFMEMORY:
      return "The DSound subsystem couldn't allocate sufficient memory to complete the caller's "
             "request.";
    case DSERR_INVALIDPARAM:
      return "An invalid parameter was passed to the returning function.";
    case DSERR_ALLOCATED:
      return "The call failed because resources (such as a priority level) were already being "
             "used by another caller.";
    case DSERR_CONTROLUNAVAIL:
      return "The control (vol,pan,etc.) requested by the caller is not available.";
    case DSERR_INVALIDCALL:
      return "This call is not valid for the current state of this object";
    case DSERR_PRIOLEVELNEEDED:
      return "The caller does not have the priority level required for the function to succeed.";
    case DSERR_BADFORMAT:
      return "The specified WAVE format is not supported";
    case DSERR_NODRIVER:
      return "No sound driver is available for use";
    case DSERR_ALREADYINITIALIZED:
      return "This object is already initialized";
    case DSERR_BUFFERLOST:
      return "The buffer memory has been lost, and must be Restored.";
    case DSERR_OTHERAPPHASPRIO:
      return "Another app has a higher priority level, preventing this call from succeeding.";
    case DSERR_UNINITIALIZED:
      return "The Initialize() member on the Direct Sound Object has not been called or called "
             "successfully before calls to other members.";
    default:
      return "Unrecognized error value.";
  }
}

}  // namespace

void DSCheck(HRESULT result) {
  if (result == DS_OK) return;
  char code[16];
  // The result is signed and failures are negative, so it is cast to unsigned for the hex form: -1
  // gives FFFFFFFF. At most eight digits and the terminator are written, which fits the 16
  // characters.
  std::snprintf(code, sizeof code, "%X", static_cast<std::uint32_t>(result));
  throw EDirectSoundError(
      std::string("DirectSound call failed: ") + code + "\r" + ErrorText(result), result);
}

void EnumerateDSDevices(SoundBackend& backend, TDSDevices& devices) {
  // The list is gathered locally and checked first, so a failed enumeration leaves the caller's
  // devices untouched. Entries already there stay, and a second call with the same list adds the
  // devices again.
  std::vector<SoundDeviceInfo> found;
  DSCheck(backend.EnumerateDevices(found));
  for (const SoundDeviceInfo& info : found) {
    devices.push_back(TDSDevice{info.id, info.description, info.module, info.systemName});
  }
}

TDirectSound::TDirectSound(SoundBackend& backend, const std::optional<std::string>& guid,
                           std::uint32_t primaryFlags) {
  // Checked before any device call. EDirectSoundLinkError does not derive from EDirectXError, so a
  // handler for failed calls will not catch it.
  if (!backend.Linked()) {
    throw EDirectSoundLinkError(
        "Couldn't link to DSOUND.DLL. Check your DirectSound installation.");
  }
  DSCheck(SoundDevice::Create(backend, guid, device_));
  DSBUFFERDESC description;
  description.dwFlags = primaryFlags | DSBCAPS_CTRL3D | DSBCAPS_PRIMARYBUFFER;
  // The pointer is not the owner: the buffer registers itself as the first entry of Buffers_ and
  // is deleted from there. If its creation throws, nothing has been registered and device_ is
  // released as a finished member.
  Primary_ = new TDirectSoundBuffer(*this, description);
}

// Deleting a buffer removes it from Buffers_, which is what ends the loop. The device goes last,
// after the buffers created on it.
TDirectSound::~TDirectSound() {
  while (!Buffers_.empty()) delete Buffers_.front();
  device_.reset();
}

void TDirectSound::SetCooperativeLevel(void* window, std::uint32_t level) {
  DSCheck(device_->SetCooperativeLevel(window, level));
}

void TDirectSound::GetPrimaryFormat(WAVEFORMATEX& format) {
  DSCheck(Primary_->Interface().GetFormat(&format, sizeof(WAVEFORMATEX), nullptr));
}

// DirectSound requires at least the priority cooperative level for this, so SetCooperativeLevel
// comes first.
void TDirectSound::SetPrimaryFormat(const WAVEFORMATEX& format) {
  DSCheck(Primary_->Interface().SetFormat(&format));
}

void TDirectSound::Register(TDirectSoundBuffer* buffer) {
  if (std::find(Buffers_.begin(), Buffers_.end(), buffer) == Buffers_.end()) {
    Buffers_.push_back(buffer);
  }
}

// Does nothing for a pointer that is not listed.
void TDirectSound::Unregister(TDirectSoundBuffer* buffer) { std::erase(Buffers_, buffer); }

TDirectSoundBuffer::TDirectSoundBuffer(TDirectSound& device, const DSBUFFERDESC& description)
    : device_(device) {
  // A failure throws before registration, so the device never lists a half-built buffer, whose
  // destructor would not run.
  DSCheck(device.Interface().CreateSoundBuffer(description, buffer_));
  device_.Register(this);
}

TDirectSoundBuffer::~TDirectSoundBuffer() {
  buffer_.reset();
  device_.Unregister(this);
}

std::uint32_t TDirectSoundBuffer::GetCurrentPosition() {
  std::uint32_t play = 0;
  std::uint32_t write = 0;
  // The write cursor is fetched too but dropped; callers get the play cursor alone.
  DSCheck(buffer_->GetCurrentPosition(&play, &write));
  return play;
}

std::uint64_t TDirectSoundBuffer::GetPlayedBytes() {
  // Needs 64 bits: at 176,400 bytes a second, a 32-bit count would wrap after less than seven
  // hours.
  std::uint64_t bytes = 0;
  DSCheck(buffer_->GetPlayedBytes(&bytes));
  return bytes;
}

void TDirectSoundBuffer::SetCurrentPosition(std::uint32_t position) {
  DSCheck(buffer_->SetCurrentPosition(position));
}

std::int32_t TDirectSoundBuffer::GetVolume() {
  std::int32_t volume = 0;
  DSCheck(buffer_->GetVolume(&volume));
  return volume;
}

void TDirectSoundBuffer::SetVolume(std::int32_t volume) { DSCheck(buffer_->SetVolume(volume)); }

void TDirectSoundBuffer::SetPan(std::int32_t pan) { DSCheck(buffer_->SetPan(pan)); }

std::uint32_t TDirectSoundBuffer::GetFrequency() {
  std::uint32_t frequency = 0;
  DSCheck(buffer_->GetFrequency(&frequency));
  return frequency;
}

void TDirectSoundBuffer::SetFrequency(std::uint32_t frequency) {
  DSCheck(buffer_->SetFrequency(frequency));
}

void TDirectSoundBuffer::SetEq(const DeckEqSettings& settings) {
  DSCheck(buffer_->SetEq(settings));
}

void TDirectSoundBuffer::SetGain(float gain) { DSCheck(buffer_->SetGain(gain)); }

void TDirectSoundBuffer::DelayStart(std::uint64_t frames) { DSCheck(buffer_->DelayStart(frames)); }

void TDirectSoundBuffer::Nudge(std::uint32_t frequency, std::uint64_t frames) {
  DSCheck(buffer_->Nudge(frequency, frames));
}

// A range that runs past the buffer's end comes back in two parts: 300 bytes from offset 900 of a
// 1000-byte buffer give 100 at the end and 200 from the start. Pair it with Unlock, passing the
// same pointers.
void TDirectSoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void*& first,
                              std::uint32_t& firstLength, void*& second,
                              std::uint32_t& secondLength, std::uint32_t flags) {
  DSCheck(buffer_->Lock(offset, bytes, &first, &firstLength, &second, &secondLength, flags));
}

void TDirectSoundBuffer::Unlock(void* first, std::uint32_t firstLength, void* second,
                                std::uint32_t secondLength) {
  DSCheck(buffer_->Unlock(first, firstLength, second, secondLength));
}

// The zeros are DirectSound's reserved argument and the voice priority.
void TDirectSoundBuffer::Play(std::uint32_t flags) { DSCheck(buffer_->Play(0, 0, flags)); }

void TDirectSoundBuffer::Stop() { DSCheck(buffer_->Stop()); }

void TDirectSoundBuffer::SetStreaming(bool streaming) { DSCheck(buffer_->SetStreaming(streaming)); }

}  // namespace turnova
