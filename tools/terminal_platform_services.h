#pragma once

#include <string>
#include <vector>

#include "platform/music_directory.h"
#include "platform/platform_services.h"

namespace turnova::tool {

// The desktop for commands that run the console's own code without a screen: messages, errors
// and questions are kept for the command to report, questions are answered with OK, dialogs
// are cancelled, and the beep and the web browser do nothing.
class TerminalPlatformServices : public PlatformServices {
 public:
  void showMessage(const std::string& text) override;
  bool askOkCancel(const std::string& text, const std::string& caption) override;
  void beep() override {}
  void openUrl(const std::string& url) override;
  std::optional<std::string> openFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> saveFileDialog(const FileDialogOptions& options) override;
  bool fileExists(const std::string& path) override;
  TimeOfDay timeOfDay() override;
  std::string programDirectory() override;
  std::string musicDirectory() override { return MusicDirectory(); }
  void showError(const std::string& text) override;

  // Raises the first message or error shown, as the command's failure.
  void FailOnShown() const;

  // Every message and error shown, in order.
  std::vector<std::string> shown;
};

}  // namespace turnova::tool
