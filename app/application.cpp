#include "app/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
  // The console speaks Portuguese whatever the desktop's language, and so do Qt's own dialogs
  // and buttons (the file dialogs, OK and Cancel), from Qt's translations where installed.
  auto* translations = new QTranslator(QCoreApplication::instance());
  if (translations->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translations);
  }
}

}  // namespace turnova
