#pragma once

#include <QWidget>

#include "ui/controls/paint_box.h"

namespace turnova {

// The splash window shown while the main window is built: borderless, black, on top of other
// windows, with the hourglass cursor over the splash picture.
class Tform_abertura : public QWidget {
 public:
  explicit Tform_abertura(QWidget* parent = nullptr);

  PaintBox* ControlBar1 = nullptr;
};

}  // namespace turnova
