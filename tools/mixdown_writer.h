#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/virtual_sound_backend.h"
#include "recording/sound_file.h"
#include "recording/stream_sum.h"

namespace turnova::tool {

// What a sound server makes of several streams on one device: their sum, in time, written as
// one 16-bit stereo file in the format its extension names (WAV, FLAC, Ogg Vorbis or MP3) as it
// comes, so an hour of sound takes no more memory than a step of it. A file that is never
// finished, or fails to be, is removed: no half-written mix is left behind.
class MixdownWriter {
 public:
  // Creates the file; raises std::runtime_error when it cannot.
  MixdownWriter(const std::string& path, std::uint32_t rate);
  ~MixdownWriter();
  MixdownWriter(const MixdownWriter&) = delete;
  MixdownWriter& operator=(const MixdownWriter&) = delete;

  // Adds what one stream played (16-bit stereo at the writer's rate), placed in time by the
  // stream's start.
  void Add(const VirtualSoundBackend::Recording& recording);
  // Writes everything up to `ms` after the scheduler's start; later calls never reach back.
  void WriteUntil(std::uint64_t ms);
  // Whether anything but silence has been written.
  bool HoldsSound() const { return holdsSound_; }
  // Finishes and closes the file; raises when the file could not be written.
  void Finish();

 private:
  std::uint64_t FrameAt(std::uint64_t ms) const { return ms * rate_ / 1000; }
  // Raises `reason`; an unfinished file is closed and removed first.
  [[noreturn]] void Fail(const std::string& reason);
  void Discard();

  std::string path_;
  std::uint32_t rate_;
  std::unique_ptr<SoundFileSink> file_;
  StreamSum sum_;
  std::vector<std::int16_t> stereo_;
  bool holdsSound_ = false;
};

}  // namespace turnova::tool
