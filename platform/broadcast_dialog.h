#pragma once

#include <QDialog>

#include "platform/platform_services.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace turnova {

// "Transmitir": the server, mount and login of a broadcast, the encoder's quality and whether
// to remember the password.
class BroadcastDialog : public QDialog {
 public:
  BroadcastDialog(const BroadcastFields& fields, QWidget* parent);
  BroadcastFields Fields() const;

 private:
  QLineEdit* host_;
  QSpinBox* port_;
  QLineEdit* mount_;
  QLineEdit* user_;
  QLineEdit* password_;
  QSpinBox* quality_;
  QCheckBox* remember_;
};

}  // namespace turnova
