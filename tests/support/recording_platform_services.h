#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform_services.h"

namespace turnova {

class VirtualScheduler;

// Stands in for the desktop in tests: records every call in `calls` (one readable line each,
// e.g. "beep", "message: text", "okcancel[caption]: text") and answers from scripted queues.
// Its boxes can stay open for a while in virtual time, with the program's timers running under
// them as they do under a real modal box.
class RecordingPlatformServices : public PlatformServices {
 public:
  // From now on each message, OK/Cancel or error box stays open for the next time of
  // `boxOpenMs` (not at all once the queue is empty), advancing `scheduler` meanwhile.
  void holdBoxesOpenOn(VirtualScheduler& scheduler) { scheduler_ = &scheduler; }

  void showMessage(const std::string& text) override;
  bool askOkCancel(const std::string& text, const std::string& caption) override;
  void beep() override;
  void openUrl(const std::string& url) override;
  std::optional<std::string> openFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> saveFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> directoryDialog(const FileDialogOptions& options) override;
  std::optional<BroadcastFields> broadcastDialog(const BroadcastFields& fields) override;
  bool fileExists(const std::string& path) override;
  TimeOfDay timeOfDay() override;
  std::string programDirectory() override;
  std::string musicDirectory() override;
  std::optional<std::string> setting(const std::string& key) override;
  void setSetting(const std::string& key, const std::string& value) override;
  void removeSetting(const std::string& key) override;
  std::optional<std::string> secret(const std::string& key) override;
  bool setSecret(const std::string& key, const std::string& value) override;
  void removeSecret(const std::string& key) override { secrets.erase(key); }
  void showError(const std::string& text) override;

  std::vector<std::string> calls;
  std::vector<std::string> errors;
  std::vector<FileDialogOptions> dialogs;
  // The fields each broadcast dialog opened with, and its answers in turn ("cancelled" once the
  // queue is empty).
  std::vector<BroadcastFields> broadcastDialogs;
  std::deque<std::optional<BroadcastFields>> broadcastAnswers;
  // The user's settings as the program left them, and the desktop's keyring (none when
  // `keyring` is false: it then takes nothing).
  std::map<std::string, std::string> settings;
  std::map<std::string, std::string> secrets;
  bool keyring = true;

  // Answers of the OK/Cancel boxes in turn; OK once the queue is empty.
  std::deque<bool> okCancelAnswers;
  // Answers of the open, save and directory dialogs in turn; "cancelled" once a queue is empty.
  std::deque<std::optional<std::string>> openAnswers;
  std::deque<std::optional<std::string>> saveAnswers;
  std::deque<std::optional<std::string>> directoryAnswers;
  // Files that exist besides those on the real file system (when realFileSystem is set).
  std::set<std::string> existingFiles;
  bool realFileSystem = true;
  TimeOfDay now{12, 0, 0};
  std::string programDir = "/opt/sorvelo-turnova";
  std::string musicDir = "/home/dj/Música";

  // How long each box stays open, in virtual ms, in turn.
  std::deque<std::uint32_t> boxOpenMs;
  // Callbacks the scheduler ran while boxes were open.
  std::uint64_t callbacksUnderBoxes = 0;
  // Boxes that closed early because the program kept the scheduler busy at one instant: a box
  // open for a virtual second may see at most kCallbacksPerBoxSecond callbacks (the program's
  // timers run well under a hundred a second).
  static constexpr std::uint64_t kCallbacksPerBoxSecond = 2000;
  int boxesCutShort = 0;

 private:
  void holdBoxOpen();

  VirtualScheduler* scheduler_ = nullptr;
};

}  // namespace turnova
