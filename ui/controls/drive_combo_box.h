#pragma once

#include <QComboBox>

namespace turnova {

// Lists the mounted file systems, the root first, and starts on the one holding the current
// directory.
class DriveComboBox : public QComboBox {
 public:
  explicit DriveComboBox(QWidget* parent = nullptr);

  // The mount point of the selected file system.
  QString Drive() const { return currentData().toString(); }
};

}  // namespace turnova
