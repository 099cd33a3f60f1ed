/*
 * Shows its caption as plain text, markup included, and counts a left release inside its bounds as
 * a click.
 */
#include "ui/controls/label.h"

#include <QMouseEvent>

namespace turnova {

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setTextFormat(Qt::PlainText);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    fire(OnClick, this);
}

}  // namespace turnova
