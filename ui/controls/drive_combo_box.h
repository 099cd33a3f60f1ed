#pragma once

#include <QComboBox>

namespace turnova {

// Lists where a capture can start: the user's music folder and home folder, then the mounted
// file systems, the root first (capture_drives). Starts on the music folder.
class DriveComboBox : public QComboBox {
 public:
  explicit DriveComboBox(QWidget* parent = nullptr);

  // The mount point of the selected file system.
  QString Drive() const { return currentData().toString(); }
};

}  // namespace turnova
