#pragma once

#include <QIcon>
#include <QRect>

class QPainter;

namespace turnova {

// The program's pictures, all inside the program: the splash picture and the About picture are
// drawn, the program icon (a record on a platter) is an SVG compiled in as a Qt resource.
void paint_splash_picture(QPainter& painter, const QRect& area);
void paint_about_picture(QPainter& painter, const QRect& area);
void paint_program_icon(QPainter& painter, const QRect& area);
// The program icon at the sizes a desktop asks for, for the windows' icon.
QIcon program_icon();

}  // namespace turnova
