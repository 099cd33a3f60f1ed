/*
 * Builds fonts by pixel size and recolours widgets by copying their palette, changing the roles
 * concerned and setting the copy back, so the other roles keep their colours.
 */
#include "ui/controls/look.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace turnova {

QFont sans_font(int pixelSize, bool bold) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QFont digital_font(int pixelSize) {
  QFont font(QStringLiteral("DSEG7 Classic"));
  // When no font of this family is installed, the hint steers Qt towards a fixed-width substitute.
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(pixelSize);
  return font;
}

void set_background(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, color);
  widget.setPalette(palette);
  // Without this flag a plain child widget leaves its background unpainted and shows its parent's.
  widget.setAutoFillBackground(true);
}

void set_text_color(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, color);
  widget.setPalette(palette);
}

void set_field_colors(QWidget& widget, const QColor& text, const QColor& background) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, background);
  widget.setPalette(palette);
}

void center_on_screen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // move() places the top-left corner, so half the size comes off the centre: a 400 by 300 window
  // on an area centred at (960, 520) goes to (760, 370). A later resize keeps that corner, not the
  // centre.
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace turnova
