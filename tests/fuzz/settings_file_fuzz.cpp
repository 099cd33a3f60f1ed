// Fuzz target of the user's settings file: any bytes as ~/.config/Sorvelo/Turnova.conf, read
// through the program's own settings, every key the console reads.
//
// What must hold: reading never fails, and a value read, written back, reads back the same.

#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/qt_platform_services.h"
#include "platform/settings_file.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

constexpr const char* kKeys[] = {
    "broadcast/host",     "broadcast/port",    "broadcast/mount",
    "broadcast/user",     "broadcast/quality", "broadcast/rememberPassword",
    "broadcast/password", "cue/device",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir config;
  static const bool placed = [] {
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    return mkdir((config.path() + QStringLiteral("/Sorvelo")).toLocal8Bit().constData(), 0700) == 0;
  }();
  Require(placed);
  static turnova::QtPlatformServices platform("Sorvelo Turnova 3.0");
  static long long run = 0;

  QFile file(QString::fromStdString(turnova::SettingsFilePath()));
  Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  file.close();
  // Each input its own time stamp: the settings' cache reads the file again only when it sees
  // it change.
  const timespec stamp[2] = {{++run, 0}, {run, 0}};
  utimensat(AT_FDCWD, turnova::SettingsFilePath().c_str(), stamp, 0);

  for (const char* key : kKeys) {
    const std::optional<std::string> value = platform.setting(key);
    if (!value) continue;
    platform.setSetting(key, *value);
    Require(platform.setting(key) == value);
  }
  return 0;
}
