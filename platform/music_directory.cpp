/*
 * Finds the user's music and home folders through Qt and returns them as encoded path bytes. Both
 * public functions ask music_folder first, whose empty result means that only the home folder is
 * left.
 */
#include "platform/music_directory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace turnova {

namespace {

std::string file_system_bytes(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The desktop's music folder when it exists; empty otherwise.
QString music_folder() {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // Qt can name a standard location that was never created, so the folder must also exist on disk.
  return !music.isEmpty() && QDir(music).exists() ? QDir::cleanPath(music) : QString();
}

}  // namespace

std::string MusicDirectory() {
  const QString music = music_folder();
  return file_system_bytes(music.isEmpty() ? QDir::homePath() : music);
}

std::vector<std::string> UserMediaFolders() {
  std::vector<std::string> folders;
  if (const QString music = music_folder(); !music.isEmpty())
    folders.push_back(file_system_bytes(music));
  folders.push_back(file_system_bytes(QDir::cleanPath(QDir::homePath())));
  return folders;
}

}  // namespace turnova
