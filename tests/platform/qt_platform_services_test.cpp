// The desktop's side of broadcasting: the dialog's fields, and the user's settings file.
#include "platform/qt_platform_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include "platform/broadcast_dialog.h"
#include "platform/settings_file.h"

namespace turnova {
namespace {

// Checks both directions without showing the dialog: fields to widgets, then widgets to Fields().
// The widgets are found by object name and type, so renaming one in the dialog breaks this test.
TEST(BroadcastDialog, ShowsTheFieldsItIsGivenAndAnswersWhatWasTyped) {
  const BroadcastFields given{"radio.example.org", 8443, "/sexta.mp3", "dj", "segredo", 128, true};
  BroadcastDialog dialog(given, nullptr);
  const auto edit = [&](const char* name) { return dialog.findChild<QLineEdit*>(name); };
  // findChild gives null when no child has that name and type.
  ASSERT_NE(edit("password"), nullptr);
  EXPECT_EQ(edit("host")->text(), QStringLiteral("radio.example.org"));
  EXPECT_EQ(edit("mount")->text(), QStringLiteral("/sexta.mp3"));
  // A QSpinBox stops at 99 unless its range is widened, and clamps what it is given; reading 8443
  // back shows that the range admits it.
  EXPECT_EQ(dialog.findChild<QSpinBox*>("port")->value(), 8443);
  EXPECT_EQ(dialog.findChild<QSpinBox*>("quality")->value(), 128);
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("remember")->isChecked());
  // The password is never shown as text.
  EXPECT_EQ(edit("password")->echoMode(), QLineEdit::Password);

  // The spaces around the host are to be trimmed, in contrast to those around the password below.
  edit("host")->setText(QStringLiteral(" 127.0.0.1 "));
  edit("mount")->setText(QStringLiteral("/live.ogg"));
  edit("user")->setText(QStringLiteral("source"));
  edit("password")->setText(QStringLiteral(" com espaço "));
  dialog.findChild<QSpinBox*>("port")->setValue(8000);
  // Both 128 and 4 must lie within the range of this box, or setValue would clamp the value and
  // the check below would fail.
  dialog.findChild<QSpinBox*>("quality")->setValue(4);
  dialog.findChild<QCheckBox*>("remember")->setChecked(false);
  const BroadcastFields typed = dialog.Fields();
  EXPECT_EQ(typed.host, "127.0.0.1");
  EXPECT_EQ(typed.port, 8000);
  EXPECT_EQ(typed.mount, "/live.ogg");
  EXPECT_EQ(typed.user, "source");
  // A password is taken as typed, spaces and all.
  EXPECT_EQ(typed.password, " com espaço ");
  EXPECT_EQ(typed.quality, 4);
  EXPECT_FALSE(typed.rememberPassword);
}

// The user's configuration folder in a temporary one, for as long as the test lasts.
class ConfigFolder {
 public:
  // The old value is saved in the initialiser, before the body replaces it. Create this object
  // ahead of anything that looks up the settings path, or that would reach the user's real folder.
  ConfigFolder() : saved_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
  }
  // Runs before the members are destroyed, so the variable stops pointing at the temporary folder
  // before that folder is removed.
  ~ConfigFolder() { qputenv("XDG_CONFIG_HOME", saved_); }
  QString path() const { return folder_.path(); }
  // Where the program is expected to keep its settings under the configuration folder. Tests use
  // it both to find the file written and to put something else in its place beforehand.
  std::string settingsFile() const {
    return (folder_.path() + QStringLiteral("/Sorvelo/Turnova.conf")).toStdString();
  }

 private:
  QTemporaryDir folder_;
  QByteArray saved_;
};

TEST(QtPlatformServices, KeepsSettingsInAFileOnlyItsOwnerReads) {
  ConfigFolder config;
  QtPlatformServices platform("Sorvelo Turnova 3.0");
  // A file that does not exist yet is no problem; it is created when settings are stored.
  EXPECT_EQ(SettingsFileProblem(), std::nullopt);
  // An absent setting is nullopt, distinct from one stored as an empty string.
  EXPECT_EQ(platform.setting("broadcast/host"), std::nullopt);
  platform.setSetting("broadcast/host", "rádio.example.org");
  platform.setSetting("broadcast/password", "segredo");
  EXPECT_EQ(platform.setting("broadcast/host"), "rádio.example.org");
  EXPECT_EQ(platform.setting("broadcast/password"), "segredo");
  platform.removeSetting("broadcast/password");
  EXPECT_EQ(platform.setting("broadcast/password"), std::nullopt);

  const std::string file = config.settingsFile();
  EXPECT_EQ(SettingsFilePath(), file);
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0) << file;
  // The mask drops the file type and keeps the permission bits. 0600 is reading and writing for
  // the owner alone; a file created with the common umask of 022 would show 0644.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A FIFO would block the start as soon as it is read; a folder cannot hold settings either. The
// program says so, starts on its defaults and leaves the file as it is; a link to a real file
// is read through.
TEST(QtPlatformServices, RefusesASettingsFileThatIsNotAFileAndKeepsTheDefaults) {
  enum class Kind { kFifo, kFolder, kLinkToFifo, kLinkToFile };
  for (const Kind kind : {Kind::kFifo, Kind::kFolder, Kind::kLinkToFifo, Kind::kLinkToFile}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Made anew on each pass, so nothing planted for one kind is left for the next.
    ConfigFolder config;
    const std::string file = config.settingsFile();
    const std::string other = (config.path() + QStringLiteral("/other")).toStdString();
    // The folder must exist before something can be planted under the settings file's name.
    ASSERT_TRUE(QDir(config.path()).mkdir(QStringLiteral("Sorvelo")));
    switch (kind) {
      case Kind::kFifo:
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        break;
      case Kind::kFolder:
        ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
        break;
      case Kind::kLinkToFifo:
        ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
        ASSERT_EQ(symlink(other.c_str(), file.c_str()), 0);
        break;
      case Kind::kLinkToFile: {
        QFile real(QString::fromStdString(other));
        ASSERT_TRUE(real.open(QIODevice::WriteOnly));
        // The section and the name together form the key: "host" under [broadcast] is read as
        // "broadcast/host".
        real.write("[broadcast]\nhost=radio.example.org\n");
        // Closing flushes the text to disk before the services read it through the link.
        real.close();
        ASSERT_EQ(symlink(other.c_str(), file.c_str()), 0);
        break;
      }
    }
    // Built after the switch, so that the services find the planted file as they start.
    QtPlatformServices platform("Sorvelo Turnova 3.0");
    if (kind == Kind::kLinkToFile) {
      EXPECT_EQ(SettingsFileProblem(), std::nullopt);
      EXPECT_EQ(platform.setting("broadcast/host"), "radio.example.org");
      continue;
    }
    const std::optional<std::string> problem = SettingsFileProblem();
    ASSERT_TRUE(problem.has_value());
    // The whole message is compared, and it names the settings path itself, even when that path is
    // a link to something else.
    EXPECT_EQ(*problem, "O arquivo de configurações " + file +
                            " não é um arquivo comum: as configurações padrão valem nesta "
                            "sessão, e nada será guardado nele.");
    EXPECT_EQ(platform.setting("broadcast/host"), std::nullopt);
    // Storing and removing must do nothing here: the value is not even kept in memory for the
    // session, as the check after them shows.
    platform.setSetting("broadcast/host", "radio.example.org");
    platform.removeSetting("broadcast/port");
    EXPECT_EQ(platform.setting("broadcast/host"), std::nullopt);
    struct stat status {};
    // lstat looks at the link itself where stat would follow it. A regular file at this path would
    // mean that a save had replaced the FIFO, folder or link.
    ASSERT_EQ(lstat(file.c_str(), &status), 0);
    EXPECT_EQ(S_ISREG(status.st_mode), false);
  }
}

}  // namespace
}  // namespace turnova
