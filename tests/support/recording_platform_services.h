#pragma once

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform_services.h"

namespace turnova {

// Stands in for the desktop in tests: records every call in `calls` (one readable line each,
// e.g. "beep", "message: text", "okcancel[caption]: text") and answers from scripted queues.
class RecordingPlatformServices : public PlatformServices {
 public:
  void showMessage(const std::string& text) override;
  bool askOkCancel(const std::string& text, const std::string& caption) override;
  void beep() override;
  void openUrl(const std::string& url) override;
  std::optional<std::string> openFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> saveFileDialog(const FileDialogOptions& options) override;
  bool fileExists(const std::string& path) override;
  TimeOfDay timeOfDay() override;
  std::string programDirectory() override;
  std::string musicDirectory() override;
  void showError(const std::string& text) override;

  std::vector<std::string> calls;
  std::vector<std::string> errors;
  std::vector<FileDialogOptions> dialogs;

  // Answers of the OK/Cancel boxes in turn; OK once the queue is empty.
  std::deque<bool> okCancelAnswers;
  // Answers of the open and save dialogs in turn; "cancelled" once a queue is empty.
  std::deque<std::optional<std::string>> openAnswers;
  std::deque<std::optional<std::string>> saveAnswers;
  // Files that exist besides those on the real file system (when realFileSystem is set).
  std::set<std::string> existingFiles;
  bool realFileSystem = true;
  TimeOfDay now{12, 0, 0};
  std::string programDir = "/opt/sorvelo-turnova";
  std::string musicDir = "/home/dj/Música";
};

}  // namespace turnova
