#include "ui/controls/drive_combo_box.h"

#include <QDir>
#include <QStorageInfo>
#include <algorithm>

namespace turnova {

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  QStringList mounts;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady()) mounts.append(volume.rootPath());
  mounts.removeDuplicates();
  std::sort(mounts.begin(), mounts.end(), [](const QString& a, const QString& b) {
    if ((a == QStringLiteral("/")) != (b == QStringLiteral("/"))) return a == QStringLiteral("/");
    return a < b;
  });
  if (!mounts.contains(QStringLiteral("/"))) mounts.prepend(QStringLiteral("/"));
  for (const QString& mount : mounts) addItem(mount, mount);
  const int current = findData(QStorageInfo(QDir::currentPath()).rootPath());
  setCurrentIndex(std::max(current, 0));
}

}  // namespace turnova
