#pragma once

#include <QRect>

class QPainter;

namespace turnova {

// The program's pictures, drawn rather than loaded: the splash picture, the About picture and
// the program icon (a record on a platter).
void paint_splash_picture(QPainter& painter, const QRect& area);
void paint_about_picture(QPainter& painter, const QRect& area);
void paint_program_icon(QPainter& painter, const QRect& area);

}  // namespace turnova
