#include "engine/audioio.h"

#include <algorithm>

#include "engine/audio_decoder.h"
#include "engine/dshow_check.h"
#include "engine/key_lock.h"
#include "engine/media_time.h"

namespace turnova {

namespace {

constexpr std::int64_t kWindowLength = 1'000'000'000'000'000;

}  // namespace

TAudioFileReader::TAudioFileReader(const std::string& fileName) {
  decoder_ = Layered(OpenDecoder(fileName), fileName);
  Format_ = decoder_->Format();
  MediaDuration_ = FramesToMediaTime(decoder_->Frames(), Format_.nSamplesPerSec);
  FileName_ = fileName;
  WindowLength_ = kWindowLength;
}

TAudioFileReader::~TAudioFileReader() = default;

std::uint32_t TAudioFileReader::Read(void* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  const std::int64_t windowEnd = WindowStart_ + WindowLength_;
  if (CurrentTime_ >= windowEnd) return 0;
  if (buffer == nullptr) DShowCheck(reader_result::kPointer);
  const std::int64_t rate = Format_.nSamplesPerSec;
  const std::int64_t first = NextFrame_;
  // Never past the stated length: a damaged stream can decode a few frames more than its scan
  // counted, and the length is what positions, seeks and the end of play are measured by.
  const std::int64_t left = decoder_->Frames() - first;
  if (left <= 0) return 0;
  const auto wanted =
      static_cast<std::uint32_t>(std::min<std::int64_t>(size / Format_.nBlockAlign, left));
  const std::uint32_t frames = ReadFrames(buffer, wanted);
  if (frames == 0) return 0;  // the end of the stream: nothing changes
  std::int64_t end = FramesToMediaTime(first + frames, rate);
  std::uint32_t count = frames * Format_.nBlockAlign;
  if (end > windowEnd) {
    count =
        static_cast<std::uint32_t>(MediaTimeToFrame(windowEnd, rate) - first) * Format_.nBlockAlign;
    end = windowEnd;
  }
  SampleStart_ = FramesToMediaTime(first, rate);
  SampleEnd_ = end;
  CurrentTime_ = end;
  NextFrame_ = first + count / Format_.nBlockAlign;
  return count;
}

void TAudioFileReader::Seek(std::int64_t time) {
  if (time == CurrentTime_) return;
  time = std::max(time, WindowStart_);
  time = std::min(time, MediaDuration_);
  time = std::min(time, WindowStart_ + WindowLength_);
  // At rates above 10 MHz two frames can share a media time, so the length names the end
  // itself rather than the frame starting there.
  const std::int64_t frame =
      time == MediaDuration_ ? decoder_->Frames() : MediaTimeToFrame(time, Format_.nSamplesPerSec);
  if (keyLock_ && KeyLock_) {
    keyLock_->Seek(frame);
  } else {
    keyLock_.reset();
    decoder_->Seek(frame);
  }
  NextFrame_ = frame;
  CurrentTime_ = time;
}

void TAudioFileReader::SetKeyLock(bool on) {
  if (on == KeyLock_) return;
  KeyLock_ = on;
  if (!on) {
    if (keyLock_) keyLock_->Release();
    return;
  }
  // Still handing back from the last time: the decoder picks up where the reads are first.
  if (keyLock_) {
    keyLock_.reset();
    decoder_->Seek(NextFrame_);
  }
  keyLock_ = std::make_unique<KeyLockDecoder>(*decoder_, NextFrame_, Speed_, KeyLockEngine_);
}

void TAudioFileReader::SetKeyLockEngine(KeyLockEngine engine) {
  KeyLockEngine_ = engine;
  // A key lock handing back to the file's own sound finishes with the engine it had.
  if (keyLock_ && KeyLock_) keyLock_->SetEngine(engine);
}

void TAudioFileReader::SetSpeed(double speed) {
  Speed_ = speed;
  if (keyLock_) keyLock_->SetSpeed(speed);
}

std::uint32_t TAudioFileReader::ReadFrames(void* buffer, std::uint32_t frames) {
  if (!keyLock_) return decoder_->Read(buffer, frames);
  const std::uint32_t shifted = keyLock_->Read(buffer, std::min(frames, keyLock_->FramesLeft()));
  if (keyLock_->FramesLeft() > 0) return shifted;
  // The crossfade back to the file's own sound is over; the decoder, which the key lock had read
  // ahead, goes back to the first frame not yet handed out.
  keyLock_.reset();
  decoder_->Seek(NextFrame_ + shifted);
  return shifted +
         decoder_->Read(static_cast<std::uint8_t*>(buffer) + shifted * Format_.nBlockAlign,
                        frames - shifted);
}

}  // namespace turnova
