#pragma once

#include <QLineEdit>

#include "ui/controls/events.h"

namespace turnova {

// A one-line edit box. OnChange runs on every change of its text; OnEnter and OnExit when it
// gains and loses the keyboard focus. With upper case on, typed letters become capitals.
class Edit : public QLineEdit {
 public:
  explicit Edit(QWidget* parent = nullptr);

  void SetUpperCase(bool upper);

  NotifyEvent OnChange;
  NotifyEvent OnEnter;
  NotifyEvent OnExit;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// An edit box that accepts only up to `digits` decimal digits.
class MaskEdit : public Edit {
 public:
  explicit MaskEdit(int digits, QWidget* parent = nullptr);
};

}  // namespace turnova
