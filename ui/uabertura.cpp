/*
 * Builds the splash window, a frameless widget of fixed size whose single child box leaves its
 * painting to paint_splash_picture.
 */
#include "ui/uabertura.h"

#include <QPainter>

#include "ui/controls/look.h"
#include "ui/pictures.h"

namespace turnova {

Tform_abertura::Tform_abertura(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("form_abertura"));
  setFixedSize(338, 88);
  set_background(*this, colors::kBlack);
  setCursor(Qt::WaitCursor);
  ControlBar1 = new PaintBox(this);
  ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
  // One pixel narrower and two lower than the window, so a thin black edge remains at the right
  // and bottom.
  ControlBar1->setGeometry(0, 0, 337, 86);
  ControlBar1->setCursor(Qt::WaitCursor);
  ControlBar1->OnPaint = [](QObject*, QPainter& canvas) {
    paint_splash_picture(canvas, QRect(0, 0, 337, 86));
  };
  center_on_screen(*this);
}

}  // namespace turnova
