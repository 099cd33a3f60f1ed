/*
 * Fills the combo with the places a capture can start: the valid mounted volumes and the user's
 * media folders go to capture_drives, and each path it returns becomes one entry.
 */
#include "ui/controls/drive_combo_box.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>

#include "library/drives.h"
#include "platform/music_directory.h"

namespace turnova {

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  std::vector<Mount> mounts;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid())
      mounts.push_back({QFile::encodeName(volume.rootPath()).toStdString(),
                        volume.fileSystemType().toStdString()});
  // capture_drives gets a mount for the root even when the system reports none; its type is then
  // empty.
  if (std::none_of(mounts.begin(), mounts.end(), [](const Mount& m) { return m.point == "/"; }))
    mounts.push_back({"/", {}});
  for (const std::string& drive : capture_drives(UserMediaFolders(), mounts)) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(drive));
    // The path is stored as the item's data too, which is what Drive() reads back.
    addItem(path, path);
  }
  // The music folder (the home folder when there is none).
  setCurrentIndex(0);
}

}  // namespace turnova
