#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace turnova {

// A video player that draws into a window of ours: the console's clip player. Times are in
// milliseconds. Every failure raises std::runtime_error with the player's own text.
class MediaControl {
 public:
  virtual ~MediaControl() = default;

  // The clip the next Open opens.
  virtual void SetFileName(const std::string& fileName) = 0;
  // The native window the video is drawn into; 0 for none. Takes effect at the next Open.
  virtual void SetDisplay(std::uintptr_t window) = 0;
  // The output device the clip's sound plays on, by the system's name for it (an ALSA device);
  // empty for the system's default device. Takes effect at the next Open.
  virtual void SetAudioDevice(const std::string& systemName) = 0;
  // Opens the clip, halted at its start.
  virtual void Open() = 0;
  // Raise when no clip is open. Once the clip has played to its end, Position is its Length.
  virtual std::int64_t Length() = 0;
  virtual std::int64_t Position() = 0;
  // Where playing halts.
  virtual void SetEndPos(std::int64_t ms) = 0;
  virtual void Play() = 0;
  // Halts the clip, if one is open.
  virtual void Stop() = 0;
  // Closes the clip, if one is open.
  virtual void Close() = 0;
};

// The clip player of a console that shows no pictures (the command-line tool): no clip opens.
class NoMediaControl final : public MediaControl {
 public:
  void SetFileName(const std::string&) override {}
  void SetDisplay(std::uintptr_t) override {}
  void SetAudioDevice(const std::string&) override {}
  void Open() override { throw std::runtime_error("Video clips are not played here."); }
  std::int64_t Length() override { throw std::runtime_error("No clip is open."); }
  std::int64_t Position() override { throw std::runtime_error("No clip is open."); }
  void SetEndPos(std::int64_t) override { throw std::runtime_error("No clip is open."); }
  void Play() override { throw std::runtime_error("No clip is open."); }
  void Stop() override {}
  void Close() override {}
};

}  // namespace turnova
