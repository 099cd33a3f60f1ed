#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/key_lock_engine.h"
#include "engine/wave_format.h"

namespace turnova {

// Starts and ends the decoding libraries for the whole program (call once at start-up and once
// at the end); whether they are usable is what the mixer's probe asks.
void InitializeDecoders();
void ReleaseDecoders();
bool DecodersAvailable();

class AudioDecoder;
class KeyLockDecoder;

// Decodes one audio file to PCM in the file's own format, block by block. Media times are in
// units of 100 ns. Failures raise std::runtime_error with "DirectShow call failed: %X\r<text>".
class TAudioFileReader {
 public:
  explicit TAudioFileReader(const std::string& fileName);
  ~TAudioFileReader();
  TAudioFileReader(const TAudioFileReader&) = delete;
  TAudioFileReader& operator=(const TAudioFileReader&) = delete;

  // Decodes up to `size` bytes (whole frames only) into `buffer`; 0 at the end of the stream.
  std::uint32_t Read(void* buffer, std::uint32_t size);
  void Seek(std::int64_t time);

  // With key lock on, what is read from here on keeps the file's key at the playback speed set
  // (the channel's frequency over the file's rate); switching it either way crossfades.
  void SetKeyLock(bool on);
  bool KeyLock() const { return KeyLock_; }
  // The engine key lock shifts with, now and whenever it is switched on again.
  void SetKeyLockEngine(KeyLockEngine engine);
  KeyLockEngine GetKeyLockEngine() const { return KeyLockEngine_; }
  void SetSpeed(double speed);

  const std::string& FileName() const { return FileName_; }
  const WAVEFORMATEX& Format() const { return Format_; }
  std::int64_t MediaDuration() const { return MediaDuration_; }
  std::int64_t CurrentTime() const { return CurrentTime_; }
  std::int64_t SampleStart() const { return SampleStart_; }
  std::int64_t SampleEnd() const { return SampleEnd_; }
  std::int64_t WindowStart() const { return WindowStart_; }
  std::int64_t WindowLength() const { return WindowLength_; }

 private:
  std::string FileName_;
  WAVEFORMATEX Format_{};
  std::int64_t MediaDuration_ = 0;
  std::int64_t CurrentTime_ = 0;
  std::int64_t SampleStart_ = 0;
  std::int64_t SampleEnd_ = 0;
  std::int64_t WindowStart_ = 0;
  std::int64_t WindowLength_ = 0;
  // The frame the next Read decodes.
  std::int64_t NextFrame_ = 0;
  std::unique_ptr<AudioDecoder> decoder_;
  bool KeyLock_ = false;
  KeyLockEngine KeyLockEngine_ = KeyLockEngine::kFaster;
  double Speed_ = 1.0;
  // Between the decoder and the reads while key lock is on, or while it hands back to the
  // decoder after being switched off.
  std::unique_ptr<KeyLockDecoder> keyLock_;

  std::uint32_t ReadFrames(void* buffer, std::uint32_t frames);
};

}  // namespace turnova
