/*
 * Asks Qt for the music folder and falls back to the home folder when the answer is empty or names
 * no existing directory.
 */
#include "platform/music_directory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace turnova {

std::string MusicDirectory() {
  QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (music.isEmpty() || !QDir(music).exists()) music = QDir::homePath();
  const QByteArray dir = QFile::encodeName(music);
  return std::string(dir.constData(), static_cast<std::size_t>(dir.size()));
}

}  // namespace turnova
