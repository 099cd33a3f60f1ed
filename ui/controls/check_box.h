#pragma once

#include <QCheckBox>

#include "ui/controls/events.h"

namespace turnova {

// A check box; OnClick runs when the user toggles it, never when Checked is set from code.
class CheckBox : public QCheckBox {
 public:
  explicit CheckBox(const QString& caption, QWidget* parent = nullptr);

  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }

  NotifyEvent OnClick;
};

}  // namespace turnova
