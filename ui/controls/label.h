#pragma once

#include <QLabel>

#include "ui/controls/events.h"

namespace turnova {

// A static text; OnClick runs when the user clicks it.
class Label : public QLabel {
 public:
  explicit Label(const QString& caption, QWidget* parent = nullptr);

  NotifyEvent OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace turnova
