#pragma once

#include <QWidget>

#include "ui/controls/events.h"

class QToolButton;

namespace turnova {

// A pair of arrow buttons, up above down.
class SpinButton : public QWidget {
 public:
  explicit SpinButton(QWidget* parent = nullptr);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

  NotifyEvent OnUpClick;
  NotifyEvent OnDownClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace turnova
