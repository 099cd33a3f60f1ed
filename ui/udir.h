#pragma once

#include <QDialog>

#include "ui/controls/buttons.h"
#include "ui/controls/label.h"
#include "ui/controls/list_box.h"
#include "ui/controls/panel.h"

namespace turnova {

// The capture-by-directory window: the number of songs in the highlighted directory, the
// directory list, OK and Cancelar. Borderless, black, on top of other windows.
class Tform_dir : public QDialog {
 public:
  explicit Tform_dir(QWidget* parent = nullptr);

  GroupBox* GroupBox1 = nullptr;
  Label* Label1 = nullptr;
  Label* Label2 = nullptr;
  ListBox* dir = nullptr;
  BitBtn* BitBtn1 = nullptr;
  BitBtn* BitBtn2 = nullptr;

  // Set when the user confirmed the directory with OK.
  bool Confirmed = false;
};

}  // namespace turnova
