/*
 * Paints a panel and turns mouse input on its bare background into clicks. The setters store what
 * to draw and request a repaint; paintEvent then draws outer bevel, inner bevel, note and caption
 * in that order. A click needs both press and release on the background, which
 * pressedOnBackground_ links.
 */
#include "ui/controls/panel.h"

#include <qdrawutil.h>
#include <QMouseEvent>
#include <QPainter>

namespace turnova {
namespace {

// Draws one bevel ring and returns the rectangle inside it.
QRect drawBevel(QPainter& painter, const QRect& rect, Bevel bevel, const QPalette& palette) {
  if (bevel == Bevel::None) return rect;
  qDrawShadeRect(&painter, rect, palette, bevel == Bevel::Lowered, 1);
  // One pixel goes on each side: a 100 by 50 area leaves 98 by 48 for the next ring.
  return rect.adjusted(1, 1, -1, -1);
}

}  // namespace

Panel::Panel(QWidget* parent) : QFrame(parent) {}

void Panel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void Panel::SetNote(const QString& note) {
  // An unchanged note costs no repaint, and a changed one repaints only its own place.
  if (note == note_) return;
  note_ = note;
  update(notePlace_);
}

void Panel::SetNotePlace(const QRect& place, const QFont& font) {
  notePlace_ = place;
  noteFont_ = font;
  // The whole panel is repainted, since the note may have left its old place.
  update();
}

void Panel::SetBevels(Bevel outer, Bevel inner) {
  outer_ = outer;
  inner_ = inner;
  update();
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect inside = drawBevel(painter, rect(), outer_, palette());
  inside = drawBevel(painter, inside, inner_, palette());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  if (!note_.isEmpty()) {
    const QFont font = painter.font();
    painter.setFont(noteFont_);
    painter.drawText(notePlace_, Qt::AlignLeft | Qt::AlignVCenter, note_);
    // The caption is drawn with the panel's font, not the note's.
    painter.setFont(font);
  }
  if (caption_.isEmpty()) return;
  painter.drawText(inside, Qt::AlignCenter, caption_);
}

void Panel::mousePressEvent(QMouseEvent* event) {
  // A press a child control ignored reaches its parent too; only the panel's own area counts.
  pressedOnBackground_ = childAt(event->position().toPoint()) == nullptr;
  // Accepting keeps the press from travelling on to a parent, which could be a panel too.
  event->accept();
}

void Panel::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool onBackground = pressedOnBackground_ && event->button() == Qt::LeftButton &&
                            rect().contains(event->position().toPoint()) &&
                            childAt(event->position().toPoint()) == nullptr;
  pressedOnBackground_ = false;
  if (onBackground) fire(OnClick, this);
}

GroupBox::GroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

}  // namespace turnova
