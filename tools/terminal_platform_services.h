#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/music_directory.h"
#include "platform/platform_services.h"

namespace turnova::tool {

// The desktop for commands that run the console's own code without a screen: messages, errors
// and questions are kept for the command to report, questions are answered with OK, dialogs
// are cancelled, settings last as long as the command, and the beep and the web browser do
// nothing.
class TerminalPlatformServices : public PlatformServices {
 public:
  void showMessage(const std::string& text) override;
  bool askOkCancel(const std::string& text, const std::string& caption) override;
  void beep() override {}
  void openUrl(const std::string& url) override;
  std::optional<std::string> openFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> saveFileDialog(const FileDialogOptions& options) override;
  std::optional<std::string> directoryDialog(const FileDialogOptions&) override {
    return std::nullopt;
  }
  std::optional<BroadcastFields> broadcastDialog(const BroadcastFields&) override {
    return std::nullopt;
  }
  bool fileExists(const std::string& path) override;
  TimeOfDay timeOfDay() override;
  std::string programDirectory() override;
  std::string musicDirectory() override { return MusicDirectory(); }
  std::optional<std::string> setting(const std::string& key) override;
  void setSetting(const std::string& key, const std::string& value) override {
    settings_[key] = value;
  }
  void removeSetting(const std::string& key) override { settings_.erase(key); }
  // A command keeps no secrets: it asks for none, and has no keyring to put one in.
  std::optional<std::string> secret(const std::string&) override { return std::nullopt; }
  bool setSecret(const std::string&, const std::string&) override { return false; }
  void removeSecret(const std::string&) override {}
  void showError(const std::string& text) override;

  // Raises the first message or error shown, as the command's failure.
  void FailOnShown() const;

  // Every message and error shown, in order.
  std::vector<std::string> shown;

 private:
  std::map<std::string, std::string> settings_;
};

}  // namespace turnova::tool
