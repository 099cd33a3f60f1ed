#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/media_control.h"

namespace turnova {

// Stands in for the clip player in tests: records every call in `calls` (one readable line
// each, e.g. "open", "endpos 60000") and reports the scripted length and position of the open
// clip. Like the real player it raises "No clip is open." for reads and commands without a clip.
class FakeMediaControl : public MediaControl {
 public:
  void SetFileName(const std::string& fileName) override { calls.push_back("file " + fileName); }
  void SetDisplay(std::uintptr_t window) override {
    display = window;
    calls.emplace_back(window != 0 ? "display window" : "display none");
  }
  void SetAudioDevice(const std::string& systemName) override {
    calls.push_back("audio device " + (systemName.empty() ? std::string("(default)") : systemName));
  }
  void Open() override {
    calls.emplace_back("open");
    if (openError) throw std::runtime_error(*openError);
    open = true;
  }
  std::int64_t Length() override { return openClip().length; }
  std::int64_t Position() override { return openClip().position; }
  void SetEndPos(std::int64_t ms) override {
    openClip();
    calls.push_back("endpos " + std::to_string(ms));
  }
  void Play() override {
    openClip();
    calls.emplace_back("play");
  }
  void Stop() override { calls.emplace_back("stop"); }
  void Close() override {
    calls.emplace_back("close");
    open = false;
  }

  std::vector<std::string> calls;
  // The window the clip is drawn into; 0 for none.
  std::uintptr_t display = 0;
  bool open = false;
  // The open clip's length and the position it has played to.
  std::int64_t length = 60000;
  std::int64_t position = 0;
  // When set, Open fails with this text.
  std::optional<std::string> openError;

 private:
  FakeMediaControl& openClip() {
    if (!open) throw std::runtime_error("No clip is open.");
    return *this;
  }
};

}  // namespace turnova
