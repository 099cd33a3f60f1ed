#include "ui/controls/directory_list_box.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tests/library/library_test_support.h"

namespace turnova {
namespace {

// The highlighted directory is the list's directory: the linked file list follows it and
// OnChange runs; opening a directory lists its own subdirectories.
TEST(DirectoryListBox, FileListFollowsTheHighlightAndOpeningShowsSubdirectories) {
  const test::ScratchTree tree;
  for (const char* name : {"Rock/a.mp3", "Rock/b.mp3", "Rock/Live/c.mp3", "jazz/d.mp3"})
    test::MakeFile(tree.path() + "/" + name);
  FileList files;
  files.SetMask("*.mp3");
  DirectoryListBox list;
  list.SetFileList(&files);
  int changes = 0;
  list.OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  list.resize(260, 230);
  list.show();

  list.SetDrive(tree.path());
  EXPECT_EQ(list.Directory(), tree.path());
  EXPECT_EQ(list.count(), 3);  // the root, jazz, Rock
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(files.Count(), 0);

  list.setFocus();
  QTest::keyClick(&list, Qt::Key_Down);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.Directory(), tree.path() + "/Rock");
  EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_EQ(changes, 3);

  QTest::keyClick(&list, Qt::Key_Right);
  EXPECT_EQ(list.count(), 3);  // the root, Rock, Live
  EXPECT_EQ(list.currentRow(), 1);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                     list.visualItemRect(list.item(2)).center());
  EXPECT_EQ(list.Directory(), tree.path() + "/Rock/Live");
  EXPECT_EQ(files.Names(), (std::vector<std::string>{"c.mp3"}));
  EXPECT_EQ(list.count(), 3);  // the root, Rock, Live
}

}  // namespace
}  // namespace turnova
