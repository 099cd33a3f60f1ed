#include "platform/settings_file.h"

#include <QFile>
#include <QStandardPaths>
#include <filesystem>

namespace turnova {

std::string SettingsFilePath() {
  const QByteArray folder =
      QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  return std::string(folder.constData(), static_cast<std::size_t>(folder.size())) +
         "/Sorvelo/Turnova.conf";
}

std::optional<std::string> SettingsFileProblem() {
  const std::string path = SettingsFilePath();
  std::error_code error;
  // Followed through symbolic links: what counts is what would be read.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
    return std::nullopt;
  }
  return "O arquivo de configurações " + path +
         " não é um arquivo comum: as configurações padrão valem nesta sessão, e nada será "
         "guardado nele.";
}

std::unique_ptr<QSettings> OpenSettingsFile() {
  if (SettingsFileProblem()) return nullptr;
  return std::make_unique<QSettings>(QFile::decodeName(SettingsFilePath().c_str()),
                                     QSettings::IniFormat);
}

}  // namespace turnova
