/*
 * Hands each repaint to OnPaint with a painter already open on the widget; without a handler
 * nothing is drawn.
 */
#include "ui/controls/paint_box.h"

#include <QPainter>

namespace turnova {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter canvas(this);
  OnPaint(this, canvas);
}

}  // namespace turnova
