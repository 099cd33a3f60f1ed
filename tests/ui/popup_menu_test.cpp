/*
 * Drives the popup menu from code: items are added, triggered or popped up, and the callbacks
 * record what reached them. The last test renders the menu beside a plain QMenu with the same
 * entries and compares the pixels.
 */
#include "ui/controls/popup_menu.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>

namespace turnova {
namespace {

TEST(PopupMenu, RadioItemsCheckOneAtATimeAndReportThemselvesAsSender) {
  PopupMenu menu;
  MenuItem* first = menu.AddRadio(QStringLiteral("Default"), QStringLiteral("device0"));
  MenuItem* second = menu.AddRadio(QStringLiteral("USB"), QStringLiteral("device1"));
  second->Tag = 1;
  first->setChecked(true);

  QObject* clicked = nullptr;
  second->OnClick = [&](QObject* sender) { clicked = sender; };
  second->trigger();
  EXPECT_EQ(clicked, second);
  EXPECT_TRUE(second->isChecked());
  EXPECT_FALSE(first->isChecked());
  EXPECT_EQ(menu.Item(1), second);
  // Two items were added, so index 2 is one past the end and yields null.
  EXPECT_EQ(menu.Item(2), nullptr);
}

TEST(PopupMenu, RunsOnPopupBeforeItShowsAndMakesSeparatorsOfDashes) {
  PopupMenu menu;
  menu.Add(QStringLiteral("Play"), QStringLiteral("Play1"));
  MenuItem* separator = menu.Add(QStringLiteral("-"), QStringLiteral("N1"));
  EXPECT_TRUE(separator->isSeparator());

  int popups = 0;
  menu.OnPopup = [&](QObject* sender) {
    EXPECT_EQ(sender, &menu);
    // The menu is still hidden here, so a handler can adjust the items before they are seen.
    EXPECT_FALSE(menu.isVisible());
    ++popups;
  };
  // popup() returns without waiting for a choice, unlike exec(), so the count can be checked
  // straight away.
  menu.popup(QPoint(10, 10));
  EXPECT_EQ(popups, 1);
  menu.close();
}

// A separator is a bare line, drawn exactly as Qt's own separator: its "-" caption shows nowhere.
TEST(PopupMenu, ASeparatorDrawsAsQtsOwnSeparatorWithoutItsCaption) {
  PopupMenu ours;
  ours.Add(QStringLiteral("Play"), QStringLiteral("Play1"));
  MenuItem* separator = ours.Add(QStringLiteral("-"), QStringLiteral("N1"));
  ours.Add(QStringLiteral("Fade out"), QStringLiteral("Fadeout1"));
  QMenu qts;
  qts.addAction(QStringLiteral("Play"));
  QAction* line = qts.addSeparator();
  qts.addAction(QStringLiteral("Fade out"));
  // Neither menu is ever shown, so both get their size explicitly before they are measured and
  // grabbed.
  ours.adjustSize();
  qts.adjustSize();

  const QRect place = ours.actionGeometry(separator);
  // The same rectangle is grabbed from both menus below, so a differing layout has to end the test
  // here.
  ASSERT_EQ(place, qts.actionGeometry(line));
  ASSERT_GT(place.height(), 0);
  const QImage drawn = ours.grab(place).toImage();
  EXPECT_EQ(drawn, qts.grab(place).toImage());
  // The line itself is there: the separator is not blank.
  std::set<QRgb> colours;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) colours.insert(drawn.pixel(x, y));
  }
  EXPECT_GE(colours.size(), 2u);
}

}  // namespace
}  // namespace turnova
