#pragma once

#include <QString>
#include <string>

#include "platform/platform_services.h"

namespace turnova {

// The desktop's own services through Qt: real message boxes, file dialogs, the desktop's URL
// handler and beep.
class QtPlatformServices : public PlatformServices {
 public:
  // `applicationTitle` captions the simple message box and the default error display.
  explicit QtPlatformServices(const std::string& applicationTitle);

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
  void removeSecret(const std::string& key) override;
  void showError(const std::string& text) override;

 private:
  QString applicationTitle_;
};

}  // namespace turnova
