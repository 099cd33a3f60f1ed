/*
 * Relays clicked to OnClick; unlike toggled, it stays silent on setChecked.
 */
#include "ui/controls/check_box.h"

namespace turnova {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  connect(this, &QCheckBox::clicked, this, [this] { fire(OnClick, this); });
}

}  // namespace turnova
