/*
 * Draws button pictures as vector shapes on transparent pixmaps and packs two renderings into one
 * icon, the given colour for normal use and a translucent grey for the disabled state. glyph_icon
 * prepares the pixmap and painter, and draw adds the shapes in fixed pixel coordinates.
 */
#include "ui/controls/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace turnova {
namespace {

// The coordinates in draw are written for this size and do not scale with it.
constexpr int kSize = 32;

void draw(QPainter& p, Glyph glyph, const QColor& color) {
  // Filled shapes get no outline, so they keep their exact size; glyphs made of strokes set the
  // line pen in their own case.
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  const QPen line(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (glyph) {
    case Glyph::None:
      break;
    case Glyph::Play:
      p.drawPolygon(QPolygonF({{8, 5}, {27, 16}, {8, 27}}));
      break;
    case Glyph::Pause:
      p.drawRect(QRectF(7, 6, 6, 20));
      p.drawRect(QRectF(19, 6, 6, 20));
      break;
    case Glyph::Stop:
      p.drawRect(QRectF(7, 7, 18, 18));
      break;
    case Glyph::Fade:
      // A ramp falling to silence.
      p.drawPolygon(QPolygonF({{4, 8}, {28, 25}, {4, 25}}));
      break;
    case Glyph::Add:
      // Both bars are centred on 16: 13 + 6 / 2 across and 5 + 22 / 2 down.
      p.drawRect(QRectF(13, 5, 6, 22));
      p.drawRect(QRectF(5, 13, 22, 6));
      break;
    case Glyph::Remove:
      p.drawRect(QRectF(5, 13, 22, 6));
      break;
    case Glyph::RemoveAll:
      p.setPen(line);
      p.drawLine(QPointF(8, 8), QPointF(24, 24));
      p.drawLine(QPointF(24, 8), QPointF(8, 24));
      break;
    case Glyph::Open: {
      QPainterPath folder;
      folder.moveTo(3, 8);
      folder.lineTo(12, 8);
      folder.lineTo(15, 11);
      folder.lineTo(28, 11);
      folder.lineTo(28, 26);
      folder.lineTo(3, 26);
      folder.closeSubpath();
      p.drawPath(folder);
      break;
    }
    case Glyph::Save:
      p.drawRect(QRectF(5, 5, 22, 22));
      // Clear mode erases instead of painting, so the next two rectangles become holes that show
      // the button behind. Anything drawn later with this painter would erase too.
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.drawRect(QRectF(10, 7, 12, 7));
      p.drawRect(QRectF(9, 19, 14, 8));
      break;
    case Glyph::Ok:
      p.setPen(line);
      p.drawPolyline(QPolygonF({{6, 17}, {13, 24}, {26, 8}}));
      break;
    case Glyph::Cancel:
      p.setPen(line);
      p.drawLine(QPointF(9, 9), QPointF(23, 23));
      p.drawLine(QPointF(23, 9), QPointF(9, 23));
      break;
  }
}

}  // namespace

QIcon glyph_icon(Glyph glyph, const QColor& color) {
  if (glyph == Glyph::None) return {};
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, glyph, color);
  // Painting has to end before the pixmap is copied into the icon.
  painter.end();
  QIcon icon(pixmap);
  // A disabled button shows its glyph greyed out.
  QPixmap disabled(kSize, kSize);
  disabled.fill(Qt::transparent);
  QPainter greyed(&disabled);
  greyed.setRenderHint(QPainter::Antialiasing);
  draw(greyed, glyph, QColor(128, 128, 128, 160));
  greyed.end();
  icon.addPixmap(disabled, QIcon::Disabled);
  return icon;
}

}  // namespace turnova
