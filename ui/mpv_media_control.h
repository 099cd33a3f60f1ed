#pragma once

#include <string>

#include "ui/media_control.h"

struct mpv_handle;

namespace turnova {

// The clip player on libmpv: one player per open clip, without the user's mpv configuration,
// on-screen controller or key bindings, drawing into the display window and sounding on the
// audio device given.
class MpvMediaControl : public MediaControl {
 public:
  // `videoOutput` and `audioOutput` are mpv's vo and ao: "x11" and "alsa" in the program, whose
  // sound reaches the system through ALSA as the decks' does; "null" for both where nothing may
  // be shown or heard.
  explicit MpvMediaControl(std::string videoOutput = "x11", std::string audioOutput = "alsa");
  ~MpvMediaControl() override;
  MpvMediaControl(const MpvMediaControl&) = delete;
  MpvMediaControl& operator=(const MpvMediaControl&) = delete;

  void SetFileName(const std::string& fileName) override { fileName_ = fileName; }
  void SetDisplay(std::uintptr_t window) override { display_ = window; }
  void SetAudioDevice(const std::string& systemName) override { audioDevice_ = systemName; }
  void Open() override;
  std::int64_t Length() override;
  std::int64_t Position() override;
  void SetEndPos(std::int64_t ms) override;
  void Play() override;
  void Stop() override;
  void Close() override;

 private:
  mpv_handle& OpenPlayer();
  double Seconds(const char* property);
  void SetFlag(const char* property, bool value);

  std::string videoOutput_;
  std::string audioOutput_;
  std::string fileName_;
  std::uintptr_t display_ = 0;
  std::string audioDevice_;
  mpv_handle* player_ = nullptr;
};

}  // namespace turnova
