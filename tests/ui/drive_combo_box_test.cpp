#include "ui/controls/drive_combo_box.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/library/library_test_support.h"

namespace turnova {
namespace {

// An environment variable set for one test and put back after it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> listed(const DriveComboBox& drives) {
  std::vector<std::string> items;
  for (int i = 0; i < drives.count(); ++i)
    items.push_back(drives.itemData(i).toString().toStdString());
  return items;
}

// A whole-drive capture reaches two levels below its drive: the selector offers the desktop's
// music folder first, then the home folder, then the file systems, and starts on the music
// folder, so ~/Música/Artist/Album is in reach of the window's defaults.
TEST(DriveComboBox, StartsOnTheMusicFolderAndOffersTheHomeFolderNext) {
  const test::ScratchTree home;
  std::filesystem::create_directories(home.path() + "/Música");
  test::MakeFile(home.path() + "/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Música\"\n");
  const ScopedVariable homeVariable("HOME", home.path());
  const ScopedVariable config("XDG_CONFIG_HOME", home.path() + "/.config");
  const DriveComboBox drives;
  const std::vector<std::string> items = listed(drives);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0], home.path() + "/Música");
  EXPECT_EQ(items[1], home.path());
  EXPECT_EQ(items[2], "/");
  EXPECT_EQ(drives.Drive().toStdString(), home.path() + "/Música");
}

// Without a music folder the home folder comes first and is where the selector starts.
TEST(DriveComboBox, StartsOnTheHomeFolderWithoutAMusicFolder) {
  const test::ScratchTree home;
  const ScopedVariable homeVariable("HOME", home.path());
  const ScopedVariable config("XDG_CONFIG_HOME", home.path() + "/.config");
  const DriveComboBox drives;
  const std::vector<std::string> items = listed(drives);
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0], home.path());
  EXPECT_EQ(items[1], "/");
  EXPECT_EQ(drives.Drive().toStdString(), home.path());
}

}  // namespace
}  // namespace turnova
