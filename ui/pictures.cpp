/*
 * Draws the splash picture, the About picture and the program icon with the painter it is given.
 * Both pictures lay the icon and white text over the same diagonal gradient and take their
 * measures from the height of the area, while program_icon paints the same SVG into pixmaps.
 */
#include "ui/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "ui/controls/look.h"

namespace turnova {
namespace {

// The program icon, compiled in from ui/pictures; the desktop entry installs the same file.
const QString kProgramIcon = QStringLiteral(":/pictures/sorvelo-turnova.svg");

void paintBackdrop(QPainter& painter, const QRect& area) {
  QLinearGradient gradient(area.topLeft(), area.bottomRight());
  gradient.setColorAt(0, QColor(10, 10, 40));
  gradient.setColorAt(0.55, QColor(20, 60, 120));
  gradient.setColorAt(1, QColor(0, 140, 90));
  painter.fillRect(area, gradient);
}

}  // namespace

void paint_program_icon(QPainter& painter, const QRect& area) {
  // The SVG is loaded anew on each call and stretched to fill `area`; the callers here pass
  // squares.
  QSvgRenderer icon(kProgramIcon);
  icon.render(&painter, QRectF(area));
}

QIcon program_icon() {
  QIcon icon;
  // Each size is rendered from the SVG itself, which keeps small icons sharper than scaling one
  // pixmap down.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint_program_icon(painter, pixmap.rect());
    // Painting must have ended before the pixmap is handed on.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void paint_splash_picture(QPainter& painter, const QRect& area) {
  painter.save();
  paintBackdrop(painter, area);
  // Leaves 8 pixels above and below: a height of 86 gives an icon of 70, and the text then starts
  // 94 pixels from the left edge.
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
  // Two thirds of the height, so 90 gives 60, which leaves room for the name underneath.
  const int disc = area.height() * 2 / 3;
  paint_program_icon(painter, QRect(area.center().x() - disc / 2, area.top() + 10, disc, disc));
  painter.setPen(colors::kWhite);
  painter.setFont(sans_font(20, true));
  painter.drawText(area.adjusted(4, 0, -4, -8), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("Sorvelo Turnova"));
  painter.restore();
}

}  // namespace turnova
