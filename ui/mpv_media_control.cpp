#include "ui/mpv_media_control.h"

#include <mpv/client.h>

#include <clocale>
#include <cmath>
#include <stdexcept>

namespace turnova {
namespace {

// How long a clip may take to open before the player gives up on it.
constexpr double kOpenTimeoutSeconds = 20.0;

void Check(int result) {
  if (result < 0) throw std::runtime_error(mpv_error_string(result));
}

}  // namespace

MpvMediaControl::MpvMediaControl(std::string videoOutput, std::string audioOutput)
    : videoOutput_(std::move(videoOutput)), audioOutput_(std::move(audioOutput)) {}

MpvMediaControl::~MpvMediaControl() { Close(); }

void MpvMediaControl::Open() {
  Close();
  // libmpv reads numbers the C way and refuses to start under any other numeric locale.
  std::setlocale(LC_NUMERIC, "C");
  player_ = mpv_create();
  if (player_ == nullptr) throw std::runtime_error("The video player could not be started.");
  try {
    const std::string window = std::to_string(display_);
    // mpv names a device by its audio output and the output's own name for it.
    const std::string device = audioOutput_ + "/" + audioDevice_;
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"idle", "yes"},
        {"vo", videoOutput_.c_str()},
        {"ao", audioOutput_.c_str()},
        {"audio-device", !audioDevice_.empty() ? device.c_str() : nullptr},
        {"wid", display_ != 0 ? window.c_str() : nullptr},
    };
    for (const auto& [name, value] : options) {
      if (value != nullptr) Check(mpv_set_option_string(player_, name, value));
    }
    Check(mpv_initialize(player_));
    const char* command[] = {"loadfile", fileName_.c_str(), nullptr};
    Check(mpv_command(player_, command));
    for (;;) {
      const mpv_event* event = mpv_wait_event(player_, kOpenTimeoutSeconds);
      if (event->event_id == MPV_EVENT_FILE_LOADED) return;
      if (event->event_id == MPV_EVENT_NONE) {
        throw std::runtime_error("The clip took too long to open.");
      }
      if (event->event_id == MPV_EVENT_END_FILE) {
        const auto* end = static_cast<const mpv_event_end_file*>(event->data);
        throw std::runtime_error(end->reason == MPV_END_FILE_REASON_ERROR
                                     ? mpv_error_string(end->error)
                                     : "The clip could not be opened.");
      }
    }
  } catch (...) {
    Close();
    throw;
  }
}

mpv_handle& MpvMediaControl::OpenPlayer() {
  if (player_ == nullptr) throw std::runtime_error("No clip is open.");
  return *player_;
}

double MpvMediaControl::Seconds(const char* property) {
  double seconds = 0;
  Check(mpv_get_property(&OpenPlayer(), property, MPV_FORMAT_DOUBLE, &seconds));
  return seconds;
}

std::int64_t MpvMediaControl::Length() {
  return static_cast<std::int64_t>(std::llround(Seconds("duration") * 1000));
}

std::int64_t MpvMediaControl::Position() {
  // At the end the player holds the last picture, whose time lies one frame short of the
  // length; a clip played to its end is at its length.
  int ended = 0;
  Check(mpv_get_property(&OpenPlayer(), "eof-reached", MPV_FORMAT_FLAG, &ended));
  if (ended != 0) return Length();
  return static_cast<std::int64_t>(std::llround(Seconds("time-pos") * 1000));
}

void MpvMediaControl::SetEndPos(std::int64_t ms) {
  const std::string seconds = std::to_string(static_cast<double>(ms) / 1000);
  Check(mpv_set_property_string(&OpenPlayer(), "end", seconds.c_str()));
}

void MpvMediaControl::SetFlag(const char* property, bool value) {
  int flag = value ? 1 : 0;
  Check(mpv_set_property(&OpenPlayer(), property, MPV_FORMAT_FLAG, &flag));
}

void MpvMediaControl::Play() { SetFlag("pause", false); }

void MpvMediaControl::Stop() {
  if (player_ != nullptr) SetFlag("pause", true);
}

void MpvMediaControl::Close() {
  if (player_ == nullptr) return;
  mpv_terminate_destroy(player_);
  player_ = nullptr;
}

}  // namespace turnova
