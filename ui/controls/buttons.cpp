/*
 * Forwards the clicks of two Qt button types to their OnClick handlers. The handler is looked up
 * at each click, so it may be set or replaced after construction, and an empty one is skipped.
 */
#include "ui/controls/buttons.h"

namespace turnova {
namespace {

const QColor kGlyphColor(30, 30, 30);

}  // namespace

BitBtn::BitBtn(const QString& caption, Glyph glyph, QWidget* parent)
    : QPushButton(caption, parent) {
  // Tab reaches the button, but clicking it leaves the keyboard focus where it was.
  setFocusPolicy(Qt::TabFocus);
  SetGlyph(glyph, kGlyphColor);
  connect(this, &QPushButton::clicked, this, [this] { fire(OnClick, this); });
}

void BitBtn::SetGlyph(Glyph glyph, const QColor& color) {
  setIcon(glyph_icon(glyph, color));
  setIconSize(QSize(14, 14));
}

SpeedButton::SpeedButton(const QString& caption, Glyph glyph, QWidget* parent)
    : QToolButton(parent) {
  setText(caption);
  setIcon(glyph_icon(glyph, kGlyphColor));
  setIconSize(QSize(20, 20));
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  connect(this, &QToolButton::clicked, this, [this] { fire(OnClick, this); });
}

}  // namespace turnova
