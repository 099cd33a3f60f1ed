#include "ui/controls/popup_menu.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(menu.isVisible());
    ++popups;
  };
  menu.popup(QPoint(10, 10));
  EXPECT_EQ(popups, 1);
  menu.close();
}

}  // namespace
}  // namespace turnova
