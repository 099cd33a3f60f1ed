#pragma once

#include <QPushButton>
#include <QToolButton>

#include "ui/controls/events.h"
#include "ui/controls/glyphs.h"

namespace turnova {

// A push button with an optional glyph beside its caption. OnClick runs on a click or on the
// keyboard's press of the button.
class BitBtn : public QPushButton {
 public:
  explicit BitBtn(const QString& caption, Glyph glyph = Glyph::None, QWidget* parent = nullptr);

  void SetGlyph(Glyph glyph, const QColor& color);

  NotifyEvent OnClick;
};

// A flat button with its caption under its glyph.
class SpeedButton : public QToolButton {
 public:
  explicit SpeedButton(const QString& caption, Glyph glyph, QWidget* parent = nullptr);

  NotifyEvent OnClick;
};

}  // namespace turnova
