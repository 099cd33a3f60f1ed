#include "platform/qt_platform_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTime>
#include <QUrl>
#include <filesystem>

#include "platform/broadcast_dialog.h"
#include "platform/desktop_keyring.h"
#include "platform/music_directory.h"
#include "platform/settings_file.h"

namespace turnova {
namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

// Engine messages separate their code from their explanation with a lone carriage return.
QString displayText(const std::string& text) {
  // Qt breaks lines at a line feed, so without the replacement the reason would not start on its
  // own line.
  return fromUtf8(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Shared by the open and save dialogs, which differ only in the accept mode.
std::optional<std::string> runFileDialog(const FileDialogOptions& options,
                                         QFileDialog::AcceptMode mode) {
  QFileDialog dialog(QApplication::activeWindow(), fromUtf8(options.title),
                     fromUtf8(options.initialDirectory), fromUtf8(options.filter));
  dialog.setAcceptMode(mode);
  // The program's own handlers judge the name: whether a file to open exists, whether a file
  // to save over may be replaced.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Qt appends the suffix only to a name typed without one.
  if (!options.defaultExtension.empty())
    dialog.setDefaultSuffix(fromUtf8(options.defaultExtension));
  // Cancelling and an empty selection both give nothing, so first() below has an entry to read.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QByteArray path = QFile::encodeName(dialog.selectedFiles().first());
  return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

}  // namespace

QtPlatformServices::QtPlatformServices(const std::string& applicationTitle)
    : applicationTitle_(fromUtf8(applicationTitle)) {}

void QtPlatformServices::showMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, applicationTitle_, displayText(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

bool QtPlatformServices::askOkCancel(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, fromUtf8(caption), displayText(text),
                  QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
  // Pressing Escape or closing the box counts as Cancel, so only the OK button gives true.
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

void QtPlatformServices::beep() { QApplication::beep(); }

void QtPlatformServices::openUrl(const std::string& url) {
  QDesktopServices::openUrl(QUrl(fromUtf8(url)));
}

std::optional<std::string> QtPlatformServices::openFileDialog(const FileDialogOptions& options) {
  return runFileDialog(options, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtPlatformServices::saveFileDialog(const FileDialogOptions& options) {
  return runFileDialog(options, QFileDialog::AcceptSave);
}

std::optional<std::string> QtPlatformServices::directoryDialog(const FileDialogOptions& options) {
  const QString folder = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), fromUtf8(options.title), fromUtf8(options.initialDirectory));
  if (folder.isEmpty()) return std::nullopt;
  const QByteArray path = QFile::encodeName(folder);
  return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

std::optional<BroadcastFields> QtPlatformServices::broadcastDialog(const BroadcastFields& fields) {
  // The dialog lives on the stack, so its fields must be copied out before this function returns.
  BroadcastDialog dialog(fields, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Fields();
}

std::optional<std::string> QtPlatformServices::setting(const std::string& key) {
  const auto settings = OpenSettingsFile();
  if (settings == nullptr) return std::nullopt;
  const QVariant value = settings->value(fromUtf8(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void QtPlatformServices::setSetting(const std::string& key, const std::string& value) {
  const auto settings = OpenSettingsFile();
  if (settings == nullptr) return;
  settings->setValue(fromUtf8(key), fromUtf8(value));
  settings->sync();
  // A remembered password stands in the file: only its owner reads it.
  QFile::setPermissions(settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void QtPlatformServices::removeSetting(const std::string& key) {
  if (const auto settings = OpenSettingsFile()) settings->remove(fromUtf8(key));
}

std::optional<std::string> QtPlatformServices::secret(const std::string& key) {
  return KeyringSecret(key);
}

bool QtPlatformServices::setSecret(const std::string& key, const std::string& value) {
  // The key goes into the label only to name the item for people; lookups use the key passed
  // separately.
  return StoreKeyringSecret(key, "Sorvelo Turnova: " + key, value);
}

void QtPlatformServices::removeSecret(const std::string& key) { ClearKeyringSecret(key); }

bool QtPlatformServices::fileExists(const std::string& path) {
  // Asked with the bytes themselves: a name that is not UTF-8 would not survive a QString.
  std::error_code error;
  // With an error code the test does not throw: a missing or unreachable path is simply false.
  // Directories are false too, while a link to a regular file is true.
  return std::filesystem::is_regular_file(path, error);
}

TimeOfDay QtPlatformServices::timeOfDay() {
  // Read once, so that hours, minutes and seconds belong to the same moment.
  const QTime now = QTime::currentTime();
  return {now.hour(), now.minute(), now.second()};
}

std::string QtPlatformServices::programDirectory() {
  const QByteArray dir = QFile::encodeName(QCoreApplication::applicationDirPath());
  return std::string(dir.constData(), static_cast<std::size_t>(dir.size()));
}

std::string QtPlatformServices::musicDirectory() { return MusicDirectory(); }

// Differs from showMessage only in its critical icon, and likewise waits until the user closes the
// box.
void QtPlatformServices::showError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, applicationTitle_, displayText(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

}  // namespace turnova
