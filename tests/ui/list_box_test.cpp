#include "ui/controls/list_box.h"

#include "ui/controls/path_list_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

namespace turnova {
namespace {

QPoint centreOf(ListBox& list, int row) { return list.visualItemRect(list.item(row)).center(); }

// The current item is the selected item, else the item with the caret; a list that receives
// its first item gets the caret on it.
TEST(ListBoxCurrentItem, FollowsTheSelectionElseTheCaret) {
  ListBox list;
  list.resize(200, 200);
  list.show();
  EXPECT_EQ(list.ItemIndex(), -1);

  for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) list.Add(QString::fromLatin1(name));
  EXPECT_TRUE(list.selectedItems().isEmpty());
  EXPECT_EQ(list.ItemIndex(), 0);

  int clicks = 0;
  list.OnClick = [&](QObject*) { ++clicks; };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(list, 2));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(list.ItemIndex(), 2);
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(list.ItemIndex(), 1);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(list.ItemIndex(), 2);

  list.SetItemIndex(1);
  EXPECT_EQ(list.ItemIndex(), 1);
  // Without a selection the caret, still on item 1, names the current item.
  list.SetItemIndex(-1);
  EXPECT_TRUE(list.selectedItems().isEmpty());
  EXPECT_EQ(list.ItemIndex(), 1);
  // Selections made from code are no clicks.
  EXPECT_EQ(clicks, 3);

  list.Clear();
  EXPECT_EQ(list.ItemIndex(), -1);
  list.Add(QStringLiteral("again.mp3"));
  EXPECT_EQ(list.ItemIndex(), 0);
}

TEST(ListBoxCurrentItem, ADeletedItemLeavesTheOthersInOrder) {
  ListBox list;
  for (const char* name : {"a", "b", "c"}) list.Add(QString::fromLatin1(name));
  list.Delete(list.ItemIndex());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(0), QStringLiteral("b"));
  EXPECT_EQ(list.Item(1), QStringLiteral("c"));
  list.Delete(7);
  EXPECT_EQ(list.Count(), 2);
}

// A path list gives back exactly the bytes it was given, whatever its items read as.
TEST(PathListBox, KeepsEachPathsBytes) {
  PathListBox list;
  const std::string paths[] = {"/m/can\xe7\xe3o.wav", "/m/\xff\xfe.mp3", "/m/caf\xc3\xa9.mp3",
                               "/m/a\x80z.wav"};
  for (const std::string& path : paths) list.AddPath(path);
  ASSERT_EQ(list.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Path(i), paths[i]);
  EXPECT_EQ(list.Item(0), QStringLiteral("/m/canção.wav"));
  EXPECT_EQ(list.Item(2), QStringLiteral("/m/café.mp3"));
  EXPECT_EQ(list.ItemIndex(), 0);
  list.Delete(0);
  EXPECT_EQ(list.Path(0), paths[1]);
  EXPECT_EQ(list.Path(3), "");
}

std::vector<std::string> PathsOf(const PathListBox& list) {
  std::vector<std::string> all;
  for (int i = 0; i < list.Count(); ++i) all.push_back(list.Path(i));
  return all;
}

// Arranged, the items after `first` take the order given, paths and all; the items before it
// and the current item stay. What is not an order of those items changes nothing.
TEST(ListBoxArrange, PutsTheLaterItemsInTheOrderGivenAndRefusesWhatIsNoOrder) {
  PathListBox list;
  for (const char* path : {"/m/0", "/m/1", "/m/2", "/m/3"}) list.AddPath(path);
  list.SetItemIndex(1);
  list.Arrange(2, {1, 0});
  EXPECT_EQ(PathsOf(list), (std::vector<std::string>{"/m/0", "/m/1", "/m/3", "/m/2"}));
  EXPECT_EQ(list.Item(2), QStringLiteral("/m/3"));
  EXPECT_EQ(list.ItemIndex(), 1);
  const struct {
    int first;
    std::vector<std::size_t> order;
  } refused[] = {{2, {0, 0}}, {2, {0, 2}}, {2, {0}}, {1, {1, 0}}, {-1, {}}, {5, {}}};
  for (const auto& bad : refused) {
    EXPECT_THROW(list.Arrange(bad.first, bad.order), std::invalid_argument) << bad.first;
    EXPECT_EQ(PathsOf(list), (std::vector<std::string>{"/m/0", "/m/1", "/m/3", "/m/2"}));
  }
}

}  // namespace
}  // namespace turnova
