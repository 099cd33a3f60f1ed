/*
 * Stands in for the desktop when there is no screen: whatever would be shown is appended to one
 * list, which the command can later turn into a failure. Dialogs return no choice, while files,
 * the clock and the program's location come from the real system.
 */
#include "tools/terminal_platform_services.h"

#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace turnova::tool {

void TerminalPlatformServices::showMessage(const std::string& text) { shown.push_back(text); }

// The question joins the same list as messages and errors, so FailOnShown raises for it too, even
// though it was answered with OK.
bool TerminalPlatformServices::askOkCancel(const std::string& text, const std::string&) {
  shown.push_back(text);
  return true;
}

void TerminalPlatformServices::openUrl(const std::string&) {}

std::optional<std::string> TerminalPlatformServices::openFileDialog(const FileDialogOptions&) {
  return std::nullopt;
}

std::optional<std::string> TerminalPlatformServices::saveFileDialog(const FileDialogOptions&) {
  return std::nullopt;
}

std::optional<std::string> TerminalPlatformServices::setting(const std::string& key) {
  const auto found = settings_.find(key);
  if (found == settings_.end()) return std::nullopt;
  return found->second;
}

// With the error code overload, a path that cannot be examined gives false instead of an
// exception; a directory gives false as well.
bool TerminalPlatformServices::fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

TimeOfDay TerminalPlatformServices::timeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

std::string TerminalPlatformServices::programDirectory() {
  std::error_code error;
  // On Linux this link names the running executable; if it cannot be read, the current directory
  // is used.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

void TerminalPlatformServices::showError(const std::string& text) { shown.push_back(text); }

void TerminalPlatformServices::FailOnShown() const {
  if (!shown.empty()) throw std::runtime_error(shown.front());
}

}  // namespace turnova::tool
