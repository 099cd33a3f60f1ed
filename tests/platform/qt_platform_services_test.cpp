// The desktop's side of broadcasting: the dialog's fields, and the user's settings file.
#include "platform/qt_platform_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include "platform/broadcast_dialog.h"

namespace turnova {
namespace {

TEST(BroadcastDialog, ShowsTheFieldsItIsGivenAndAnswersWhatWasTyped) {
  const BroadcastFields given{"radio.example.org", 8443, "/sexta.mp3", "dj", "segredo", 128, true};
  BroadcastDialog dialog(given, nullptr);
  const auto edit = [&](const char* name) { return dialog.findChild<QLineEdit*>(name); };
  ASSERT_NE(edit("password"), nullptr);
  EXPECT_EQ(edit("host")->text(), QStringLiteral("radio.example.org"));
  EXPECT_EQ(edit("mount")->text(), QStringLiteral("/sexta.mp3"));
  EXPECT_EQ(dialog.findChild<QSpinBox*>("port")->value(), 8443);
  EXPECT_EQ(dialog.findChild<QSpinBox*>("quality")->value(), 128);
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("remember")->isChecked());
  // The password is never shown as text.
  EXPECT_EQ(edit("password")->echoMode(), QLineEdit::Password);

  edit("host")->setText(QStringLiteral(" 127.0.0.1 "));
  edit("mount")->setText(QStringLiteral("/live.ogg"));
  edit("user")->setText(QStringLiteral("source"));
  edit("password")->setText(QStringLiteral(" com espaço "));
  dialog.findChild<QSpinBox*>("port")->setValue(8000);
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

TEST(QtPlatformServices, KeepsSettingsInAFileOnlyItsOwnerReads) {
  QTemporaryDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  QtPlatformServices platform("Sorvelo Turnova 3.0");
  EXPECT_EQ(platform.setting("broadcast/host"), std::nullopt);
  platform.setSetting("broadcast/host", "rádio.example.org");
  platform.setSetting("broadcast/password", "segredo");
  EXPECT_EQ(platform.setting("broadcast/host"), "rádio.example.org");
  EXPECT_EQ(platform.setting("broadcast/password"), "segredo");
  platform.removeSetting("broadcast/password");
  EXPECT_EQ(platform.setting("broadcast/password"), std::nullopt);

  const std::string file = (config.path() + QStringLiteral("/Sorvelo/Turnova.conf")).toStdString();
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0) << file;
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace turnova
