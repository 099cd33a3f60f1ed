#pragma once

#include <optional>
#include <string>

namespace turnova {

struct FileDialogOptions {
  std::string title;
  // Qt-style filter list, e.g. "Playlists (*.IPK *.ipk)".
  std::string filter;
  std::string initialDirectory;
  // Appended (with a dot) when the chosen name has no extension.
  std::string defaultExtension;
};

// What the broadcast dialog asks for: where the set is streamed, the encoder's quality, and
// whether the password is to be remembered.
struct BroadcastFields {
  std::string host = "localhost";
  int port = 8000;
  // ".ogg" streams Ogg Vorbis, ".mp3" MP3.
  std::string mount = "/live.ogg";
  std::string user = "source";
  std::string password;
  // A Vorbis quality 0..10 for Ogg, kbit/s for MP3.
  int quality = 6;
  bool rememberPassword = false;
};

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// The desktop services the program uses: message boxes, dialogs, the beep, the web browser,
// the file system's existence test, the clock on the wall, the user's remembered settings and
// the default error display.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // A modal box with the text and one OK button, captioned with the program's title.
  virtual void showMessage(const std::string& text) = 0;
  // A modal box with OK and Cancel; true only when the user chose OK.
  virtual bool askOkCancel(const std::string& text, const std::string& caption) = 0;
  virtual void beep() = 0;
  virtual void openUrl(const std::string& url) = 0;
  // The chosen file's full path, or nothing when the user cancelled. Neither dialog checks the
  // name: an open dialog accepts a file that does not exist, a save dialog replaces without
  // asking; the caller does both.
  virtual std::optional<std::string> openFileDialog(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> saveFileDialog(const FileDialogOptions& options) = 0;
  // A folder chosen in the directory dialog (its title and starting folder from `options`), or
  // nothing when the user cancelled.
  virtual std::optional<std::string> directoryDialog(const FileDialogOptions& options) = 0;
  // The broadcast dialog, filled in with `fields`: what the user accepted, or nothing when they
  // cancelled.
  virtual std::optional<BroadcastFields> broadcastDialog(const BroadcastFields& fields) = 0;
  virtual bool fileExists(const std::string& path) = 0;
  virtual TimeOfDay timeOfDay() = 0;
  // The directory of the running executable, without a trailing "/".
  virtual std::string programDirectory() = 0;
  // The user's music folder (the desktop's standard music location, else the home folder),
  // without a trailing "/".
  virtual std::string musicDirectory() = 0;
  // The user's settings, kept from one run to the next by key ("broadcast/host"): a key's text,
  // or nothing when it was never set or was removed.
  virtual std::optional<std::string> setting(const std::string& key) = 0;
  virtual void setSetting(const std::string& key, const std::string& value) = 0;
  virtual void removeSetting(const std::string& key) = 0;
  // What must not lie on disk in the clear (a password) goes to the desktop's keyring instead,
  // by key: a key's secret, or nothing; storing answers whether the keyring took it (a desktop
  // without one takes nothing).
  virtual std::optional<std::string> secret(const std::string& key) = 0;
  virtual bool setSecret(const std::string& key, const std::string& value) = 0;
  virtual void removeSecret(const std::string& key) = 0;
  // Shows an error that escaped an event handler; the program goes on afterwards.
  virtual void showError(const std::string& text) = 0;
};

// Runs an event handler; an error that leaves it is shown through the default error display.
template <class Handler>
void run_handler(PlatformServices& platform, Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    platform.showError(error.what());
  }
}

}  // namespace turnova
