#include "app/application.h"

#include <QApplication>

#include "ui/pictures.h"

namespace turnova {

void set_up_application() {
  // One look on every desktop: the console is laid out and coloured for Qt's Fusion style.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setApplicationName(QStringLiteral("Sorvelo Turnova"));
  QApplication::setApplicationVersion(QStringLiteral("3.0"));
  // Names the installed desktop entry, so that the desktop shows its icon and name for our
  // windows.
  QGuiApplication::setDesktopFileName(QStringLiteral("sorvelo-turnova"));
  QApplication::setWindowIcon(program_icon());
}

}  // namespace turnova
