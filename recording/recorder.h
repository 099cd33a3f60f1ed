#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/master_tap.h"
#include "recording/pump_thread.h"
#include "recording/sound_file.h"
#include "recording/tap_reader.h"

namespace turnova {

// Records the master output into a file on a thread of its own, never holding the sound up.
// A WAV file's sizes are made good after every second of sound, so a program that dies leaves a
// readable file missing one second at most. A file that cannot take more (a full disk) ends the
// recording with one message; what was written stays. So does anything else that goes wrong on
// the writer's thread: the music plays on.
class Recorder {
 public:
  Recorder(MasterTap& tap, std::unique_ptr<SoundFileSink> file, std::uint32_t rate);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Starts listening to the tap and the thread that writes what it hears.
  void Start();
  // One pass of the writer: what the tap holds goes to the file. The thread calls it; a test
  // that drives virtual time calls it itself instead.
  void Pump();
  // Writes what is left, closes the file and stops listening. Returns the failure, if any.
  std::optional<std::string> Stop();

  // Seconds of sound in the file.
  double RecordedSeconds() const;
  // Why the recording stopped before it was asked to, once, or nothing.
  std::optional<std::string> Failure() const;
  bool Failed() const { return failed_.load(); }

 private:
  void WriteUntil(std::uint64_t frame);
  void Guarded(const std::function<void()>& work);
  void Fail(const std::string& reason);

  std::unique_ptr<SoundFileSink> file_;
  TapReader reader_;
  std::vector<std::int16_t> out_;
  std::atomic<std::uint64_t> written_{0};
  std::uint64_t committedAt_ = 0;
  std::atomic<bool> failed_{false};
  bool stopped_ = false;
  mutable std::mutex mutex_;
  std::string failure_;
  PumpThread pumpThread_;
};

}  // namespace turnova
