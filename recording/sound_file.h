#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace turnova {

// Where a recording's 16-bit stereo frames go.
class SoundFileSink {
 public:
  virtual ~SoundFileSink() = default;
  // False when the frames could not all be written (a full disk); Error() then says why, in the
  // console's words, without a closing period.
  virtual bool Write(const std::int16_t* stereo, std::uint64_t frames) = 0;
  // Makes what was written so far readable even if the program dies before Close.
  virtual void Commit() = 0;
  // Finishes the file; false (and Error()) when its end could not be written.
  virtual bool Close() = 0;
  virtual std::string Error() const = 0;
};

// Why no sound file can be written at `path` because of what is there already: something other
// than a regular file (a FIFO, which would hold the writer until someone reads it, a folder, a
// socket...). Standard output ("-") and a character device such as /dev/null take a file; a
// path where nothing is yet is free. Nothing when it can be written.
std::optional<std::string> OutputFileProblem(const std::string& path);

// Why a recording cannot go to `path` (what OutputFileProblem refuses, an extension other than
// .wav, .flac, .ogg or .mp3, or a folder that cannot be written), or nothing when it can.
std::optional<std::string> RecordingPathProblem(const std::string& path);

// `path` when no regular file is there yet, else the first of NAME-2.EXT, NAME-3.EXT, ... beside
// it where nothing is: a recording started from the command line never replaces an earlier one.
std::string FreeRecordingPath(const std::string& path);

// Creates the file at `path` in the format its extension names, through libsndfile: 16-bit WAV
// or FLAC, Ogg Vorbis (quality 0.6) or MP3 (192 kbit/s). Nothing, and `error` set, when it
// cannot be created.
std::unique_ptr<SoundFileSink> CreateSoundFile(const std::string& path, std::uint32_t rate,
                                               std::string& error);

}  // namespace turnova
