#pragma once

#include <QDialog>

#include "ui/close_action.h"
#include "ui/controls/buttons.h"
#include "ui/controls/label.h"
#include "ui/controls/paint_box.h"
#include "ui/controls/panel.h"

namespace turnova {

class PlatformServices;

// The About box: product, version, maker and the maker's web address, which a click opens in
// the desktop's web browser. Each opening is a fresh box that frees itself when it closes.
class Tform_about : public QDialog {
 public:
  // The maker's web address, without its scheme.
  static const QString kWebAddress;

  explicit Tform_about(PlatformServices& platform, QWidget* parent = nullptr);

  void Label1Click(QObject* Sender);
  void OKButtonClick(QObject* Sender);
  void FormClose(QObject* Sender, CloseAction& Action);

  Panel* Panel1 = nullptr;
  PaintBox* Image1 = nullptr;
  Panel* Panel2 = nullptr;
  PaintBox* ProgramIcon = nullptr;
  Label* ProductName = nullptr;
  Label* Version = nullptr;
  Label* Label1 = nullptr;
  Label* Copyright = nullptr;
  Label* Comments = nullptr;
  BitBtn* OKButton = nullptr;

  // Closing the box, however it is closed, runs FormClose.
  void done(int result) override;

 private:
  PlatformServices& platform_;
};

}  // namespace turnova
