#include "ui/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "ui/controls/look.h"

namespace turnova {
namespace {

void paintBackdrop(QPainter& painter, const QRect& area) {
  QLinearGradient gradient(area.topLeft(), area.bottomRight());
  gradient.setColorAt(0, QColor(10, 10, 40));
  gradient.setColorAt(0.55, QColor(20, 60, 120));
  gradient.setColorAt(1, QColor(0, 140, 90));
  painter.fillRect(area, gradient);
}

}  // namespace

void paint_program_icon(QPainter& painter, const QRect& area) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF disc = QRectF(area).adjusted(1, 1, -1, -1);
  QRadialGradient vinyl(disc.center(), disc.width() / 2);
  vinyl.setColorAt(0, QColor(60, 60, 60));
  vinyl.setColorAt(1, QColor(10, 10, 10));
  painter.setPen(QPen(QColor(120, 120, 120), 1));
  painter.setBrush(vinyl);
  painter.drawEllipse(disc);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(90, 90, 90), 1));
  for (double ring = 0.8; ring > 0.45; ring -= 0.12) {
    const double inset = disc.width() * (1 - ring) / 2;
    painter.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
  }
  const double label = disc.width() * 0.34;
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors::kLime);
  painter.drawEllipse(
      QRectF(disc.center().x() - label / 2, disc.center().y() - label / 2, label, label));
  painter.setBrush(Qt::black);
  painter.drawEllipse(disc.center(), 1.5, 1.5);
  painter.restore();
}

void paint_splash_picture(QPainter& painter, const QRect& area) {
  painter.save();
  paintBackdrop(painter, area);
  const int iconSize = area.height() - 16;
  paint_program_icon(painter, QRect(area.left() + 10, area.top() + 8, iconSize, iconSize));
  const QRect text = area.adjusted(iconSize + 24, 8, -8, -8);
  painter.setPen(colors::kWhite);
  painter.setFont(sans_font(26, true));
  painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Sorvelo Turnova"));
  painter.setPen(colors::kLime);
  painter.setFont(digital_font(16));
  painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("3.0"));
  painter.restore();
}

void paint_about_picture(QPainter& painter, const QRect& area) {
  painter.save();
  paintBackdrop(painter, area);
  const int disc = area.height() * 2 / 3;
  paint_program_icon(painter, QRect(area.center().x() - disc / 2, area.top() + 10, disc, disc));
  painter.setPen(colors::kWhite);
  painter.setFont(sans_font(20, true));
  painter.drawText(area.adjusted(4, 0, -4, -8), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("Sorvelo Turnova"));
  painter.restore();
}

}  // namespace turnova
