#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace turnova {

// The colours the windows are drawn with.
namespace colors {
inline const QColor kSilver{192, 192, 192};
inline const QColor kLightGrey{211, 211, 211};
inline const QColor kGrey{128, 128, 128};
inline const QColor kBlack{0, 0, 0};
inline const QColor kWhite{255, 255, 255};
inline const QColor kLime{0, 255, 0};
inline const QColor kYellow{255, 255, 0};
inline const QColor kRed{255, 0, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kAqua{0, 255, 255};
inline const QColor kNavy{0, 0, 128};
inline const QColor kDeck{40, 42, 48};
}  // namespace colors

// The system's sans-serif font at a pixel size: the program's everyday font.
QFont sans_font(int pixelSize, bool bold = false);
// The seven-segment font of the digital time displays.
QFont digital_font(int pixelSize);

// Sets the background of a widget (and of the children that draw none of their own) and makes
// it paint it.
void set_background(QWidget& widget, const QColor& color);
// Sets the colour of the texts a widget and its children draw on their background.
void set_text_color(QWidget& widget, const QColor& color);
// Sets the text and background colours of an entry field or list.
void set_field_colors(QWidget& widget, const QColor& text, const QColor& background);
// Moves a top-level window to the centre of its screen.
void center_on_screen(QWidget& window);

}  // namespace turnova
