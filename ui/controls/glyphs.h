#pragma once

#include <QIcon>

namespace turnova {

enum class Glyph { None, Play, Pause, Stop, Fade, Add, Remove, RemoveAll, Open, Save, Ok, Cancel };

// The picture of a button, drawn in the given colour.
QIcon glyph_icon(Glyph glyph, const QColor& color);

}  // namespace turnova
