/*
 * Stacks two arrow buttons and passes their clicks on with the SpinButton itself as sender.
 */
#include "ui/controls/spin_button.h"

#include <QToolButton>

namespace turnova {

SpinButton::SpinButton(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  // A held button emits clicked again and again, so its handler runs once per repeat.
  up_->setAutoRepeat(true);
  down_->setAutoRepeat(true);
  connect(up_, &QToolButton::clicked, this, [this] { fire(OnUpClick, this); });
  connect(down_, &QToolButton::clicked, this, [this] { fire(OnDownClick, this); });
}

void SpinButton::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  // The lower button takes the odd pixel: a height of 25 splits into 12 and 13.
  down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace turnova
