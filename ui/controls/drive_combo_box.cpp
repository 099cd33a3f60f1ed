/*
 * Fills the list once, at construction, from the valid mounted volumes that capture_drives keeps,
 * so later mounts do not appear.
 */
#include "ui/controls/drive_combo_box.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <algorithm>

#include "library/drives.h"

namespace turnova {

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  std::vector<Mount> mounts;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid())
      mounts.push_back({QFile::encodeName(volume.rootPath()).toStdString(),
                        volume.fileSystemType().toStdString()});
  std::vector<std::string> drives = capture_drives(mounts);
  // Adding a missing root also guarantees at least one entry.
  if (std::find(drives.begin(), drives.end(), "/") == drives.end())
    drives.insert(drives.begin(), "/");
  for (const std::string& drive : drives) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(drive));
    addItem(path, path);
  }
  // findData gives -1 when the current volume is not listed; max turns that into row 0.
  const int current = findData(QStorageInfo(QDir::currentPath()).rootPath());
  setCurrentIndex(std::max(current, 0));
}

}  // namespace turnova
