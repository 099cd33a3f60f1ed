// Prints the MIME type a Qt desktop (a file manager, an open dialog) gives each file named on the
// command line, from its name and its content, one per line.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char* argv[]) {
  const QCoreApplication application(argc, argv);
  const QMimeDatabase types;
  for (int i = 1; i < argc; ++i) {
    std::printf("%s\n", qPrintable(types.mimeTypeForFile(QString::fromLocal8Bit(argv[i])).name()));
  }
  return 0;
}
