#pragma once

#include <QDialog>

#include "ui/controls/buttons.h"
#include "ui/controls/directory_list_box.h"
#include "ui/controls/label.h"
#include "ui/controls/panel.h"

namespace turnova {

class Tform_mixer;

// The capture-by-directory window: the number of songs in the highlighted directory, the
// directory list, OK and Cancelar. Borderless, black, on top of other windows. Its directory
// list shows the drive chosen in the main window and drives the main window's file list.
class Tform_dir : public QDialog {
 public:
  explicit Tform_dir(Tform_mixer& form_mixer, QWidget* parent = nullptr);

  void FormShow(QObject* Sender);
  void dirChange(QObject* Sender);
  void BitBtn1Click(QObject* Sender);
  void BitBtn2Click(QObject* Sender);

  GroupBox* GroupBox1 = nullptr;
  Label* Label1 = nullptr;
  Label* Label2 = nullptr;
  DirectoryListBox* dir = nullptr;
  BitBtn* BitBtn1 = nullptr;
  BitBtn* BitBtn2 = nullptr;

  // Set when the user confirmed the directory with OK.
  bool Confirmed = false;

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape presses Cancelar.
  void reject() override;

 private:
  Tform_mixer& form_mixer_;
};

}  // namespace turnova
