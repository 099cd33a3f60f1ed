/*
 * Finds, loads and saves the mapping files of two folders. Loading goes through the user's folder
 * and then the shared one with one set of seen file names, passing each file's text to readMapping
 * and gathering either a mapping or an error message. Saving writes only to the user's folder,
 * under a name that lets the saved copy take the place of a shared file on the next load.
 */
#include "controllers/mapping_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <set>

namespace turnova {

MappingFolders defaultMappingFolders() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // The package installs into /usr/share; an install by hand into another prefix's share
  // folder, which the desktop's data folders name.
  const QString shipped =
      QStandardPaths::locate(QStandardPaths::GenericDataLocation, "sorvelo-turnova/controllers",
                             QStandardPaths::LocateDirectory);
  return {(config + "/Sorvelo/Turnova/controllers").toStdString(),
          shipped.isEmpty() ? "/usr/share/sorvelo-turnova/controllers" : shipped.toStdString()};
}

namespace {

void loadFolder(const std::string& folder, std::set<QString>& seen, LoadedMappings& loaded) {
  const QDir dir(QString::fromStdString(folder));
  for (const QFileInfo& info :
       dir.entryInfoList({"*.json"}, QDir::Files | QDir::Readable, QDir::Name)) {
    // The name is noted before the file is read, so a user's file that fails to load still hides
    // the shared one of the same name.
    if (!seen.insert(info.fileName()).second) continue;
    const std::string path = info.filePath().toStdString();
    QFile file(info.filePath());
    if (info.size() > static_cast<qint64>(kMappingFileLimit) || !file.open(QIODevice::ReadOnly)) {
      loaded.errors.push_back("O mapeamento \"" + path +
                              "\" foi ignorado: linha 1: não pôde ser lido.");
      continue;
    }
    // Asks for one byte more than the limit: a file that grew after the size check then comes out
    // too long, and readMapping refuses it instead of parsing a cut text.
    const QByteArray text = file.read(static_cast<qint64>(kMappingFileLimit) + 1);
    MappingRead read = readMapping(std::string_view(text.constData(), text.size()), path);
    if (read.mapping) {
      loaded.mappings.push_back(std::move(*read.mapping));
    } else {
      loaded.errors.push_back(std::move(read.error));
    }
  }
}

// A file name from the port's name: letters and digits kept, the rest as "-".
QString fileNameFor(const ControllerMapping& mapping) {
  // Only the last part of the path is kept, so a mapping loaded from the shared folder is saved
  // under the same name in the user's.
  if (!mapping.file.empty()) return QFileInfo(QString::fromStdString(mapping.file)).fileName();
  QString name;
  // The port text "Pad 2:0" gives "Pad-2-0.json".
  for (const QChar c : QString::fromStdString(mapping.port)) {
    name += c.isLetterOrNumber() ? c : QChar('-');
  }
  return (name.isEmpty() ? QString("controlador") : name) + ".json";
}

}  // namespace

LoadedMappings loadMappings(const MappingFolders& folders) {
  LoadedMappings loaded;
  std::set<QString> seen;
  loadFolder(folders.user, seen, loaded);
  loadFolder(folders.shared, seen, loaded);
  return loaded;
}

std::string saveMapping(ControllerMapping& mapping, const MappingFolders& folders) {
  const QString userDir = QString::fromStdString(folders.user);
  const QString path = userDir + "/" + fileNameFor(mapping);
  if (!QDir().mkpath(userDir)) return "A pasta \"" + folders.user + "\" não pôde ser criada.";
  // QSaveFile writes to a temporary file and replaces the real one at commit, so a failed write
  // leaves the earlier mapping as it was.
  QSaveFile file(path);
  const std::string text = writeMapping(mapping);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    return "O mapeamento \"" + path.toStdString() + "\" não pôde ser gravado.";
  }
  // Set only after the commit; a failed save leaves the mapping with its old file.
  mapping.file = path.toStdString();
  return {};
}

}  // namespace turnova
