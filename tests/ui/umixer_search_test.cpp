// The catalog's search box, its hint and the drag of a catalog row onto a deck list.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <functional>

#include "tests/ui/library_console_fixture.h"
#include "ui/controls/look.h"

namespace turnova {
namespace {

class CatalogSearch : public LibraryConsoleTest {
 protected:
  void SetUp() override {
    LibraryConsoleTest::SetUp();
    form->show();
    QApplication::setActiveWindow(form);
  }
  void capture(const std::vector<std::string>& names) {
    for (const std::string& name : names) files({"c/" + name});
    captureTree();
  }
  // Keys typed into the search box, accented letters included.
  void type(const QString& text) {
    form->Edit1->setFocus();
    for (const QChar c : text) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(form->Edit1, &key);
    }
  }
  QString hint() const { return form->StringGrid1->toolTip(); }

  // Mouse events as the grid gets them: it keeps the pointer while a button is held, so they
  // come to it wherever the pointer is. Positions are in the grid's own coordinates.
  void gridMouse(QEvent::Type type, QPoint at, Qt::MouseButtons held,
                 Qt::MouseButton button = Qt::LeftButton) {
    QWidget* viewport = form->StringGrid1->viewport();
    const QPoint local = viewport->mapFrom(form->StringGrid1, at);
    QMouseEvent event(type, local, viewport->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  QPoint rowCentre(int row) const {
    const QRect cell = form->StringGrid1->visualRect(form->StringGrid1->model()->index(row - 1, 1));
    return form->StringGrid1->viewport()->mapTo(form->StringGrid1, cell.center());
  }
  void press(int row) { gridMouse(QEvent::MouseButtonPress, rowCentre(row), Qt::LeftButton); }
  void moveHeld(QPoint at) { gridMouse(QEvent::MouseMove, at, Qt::LeftButton); }
  void release(QPoint at) { gridMouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
  // The pointer passes over a deck list, no button held.
  void passOver(ListBox* list) {
    QMouseEvent event(QEvent::MouseMove, QPointF(20, 20),
                      list->viewport()->mapToGlobal(QPoint(20, 20)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
  }
  QColor listColour(ListBox* list) const { return list->palette().color(QPalette::Base); }
  int rightOfGrid() const { return form->StringGrid1->width() + 30; }
  // The middle of a deck list, in the grid's coordinates.
  QPoint overList(ListBox* list) const {
    return form->StringGrid1->mapFromGlobal(list->mapToGlobal(list->rect().center()));
  }
  // The window's own mouse events at a point of the grid, as the windowing system gives them:
  // a right press there opens the grid's menu, which then takes the release.
  void windowClick(Qt::MouseButton button, QPoint at) {
    const QPoint inWindow = form->StringGrid1->mapTo(form, at);
    QTest::mousePress(form->windowHandle(), button, {}, inWindow);
    QTest::mouseRelease(form->windowHandle(), button, {}, inWindow);
  }
};

TEST_F(CatalogSearch, TheLastMatchingRowBecomesCurrent) {
  capture({"ALMA.MP3", "AMOR.MP3", "MARIA.MP3", "rosa.mp3"});
  type(QStringLiteral("a"));
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("A"));
  EXPECT_EQ(form->StringGrid1->Row(), 2);
  EXPECT_EQ(hint(), q(at("c/AMOR.MP3")));
  type(QStringLiteral("l"));
  EXPECT_EQ(form->StringGrid1->Row(), 1);
  // A prefix of the last row finds it; lower-case a to z in names count as capitals.
  form->Edit1->clear();
  type(QStringLiteral("ros"));
  EXPECT_EQ(form->StringGrid1->Row(), 4);
  // No match: the current row stays.
  type(QStringLiteral("x"));
  EXPECT_EQ(form->StringGrid1->Row(), 4);
}

TEST_F(CatalogSearch, AccentedLowerCaseLettersAreNeverFoundAndBlanksFindNothing) {
  capture({"água.mp3", "ÁRIA.MP3", "zebra.mp3"});
  form->StringGrid1->SetRow(3);
  type(QStringLiteral("á"));
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("Á"));
  EXPECT_EQ(form->StringGrid1->Row(), 2);
  form->StringGrid1->SetRow(3);
  form->Edit1->setText(QStringLiteral("   "));
  EXPECT_EQ(form->StringGrid1->Row(), 3);
}

TEST_F(CatalogSearch, EnteringTheBoxEmptiesItAndLeavingTurnsItSilver) {
  form->Edit1->setText(QStringLiteral("OLD"));
  form->Edit1->setFocus();
  EXPECT_EQ(form->Edit1->text(), QString());
  EXPECT_EQ(form->Edit1->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
  form->StringGrid1->setFocus();
  EXPECT_EQ(form->Edit1->palette().color(QPalette::Base), colors::kSilver);
}

TEST_F(CatalogSearch, TheHintFollowsTheRowBeingSelected) {
  capture({"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3", "6.mp3", "7.mp3"});
  QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, {},
                    form->StringGrid1->viewport()->mapFrom(form->StringGrid1, rowCentre(3)));
  EXPECT_EQ(hint(), q(at("c/3.mp3")));
  QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, {},
                    form->StringGrid1->viewport()->mapFrom(form->StringGrid1, rowCentre(7)));
  EXPECT_EQ(hint(), q(at("c/7.mp3")));
  QTest::keyClick(form->StringGrid1, Qt::Key_Up);
  EXPECT_EQ(hint(), q(at("c/6.mp3")));
}

TEST_F(CatalogSearch, ARowReleasedOverDeckBsListIsAddedThere) {
  capture({"a.mp3", "b.mp3"});
  press(2);
  EXPECT_TRUE(form->DragPending);
  moveHeld({rightOfGrid(), 40});
  EXPECT_EQ(listColour(form->ListBox2), colors::kBlue);
  EXPECT_EQ(listColour(form->ListBox1), colors::kBlack);
  moveHeld(overList(form->ListBox2));
  release(overList(form->ListBox2));
  EXPECT_EQ(listColour(form->ListBox2), colors::kBlack);
  EXPECT_EQ(items(*form->ListBox2), (std::vector<std::string>{"b.mp3"}));
  EXPECT_EQ(paths(*form->ListBox4), (std::vector<std::string>{at("c/b.mp3")}));
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000001 músicas"));
  EXPECT_FALSE(form->DragPending);
  passOver(form->ListBox2);
  EXPECT_EQ(form->ListBox2->Count(), 1);
  EXPECT_EQ(form->ListBox1->Count(), 0);
}

TEST_F(CatalogSearch, LeftOfTheGridHighlightsDeckA) {
  capture({"a.mp3"});
  press(1);
  moveHeld({-5, 40});
  EXPECT_EQ(listColour(form->ListBox1), colors::kBlue);
  EXPECT_EQ(listColour(form->ListBox2), colors::kBlack);
  moveHeld({100, 40});
  EXPECT_EQ(listColour(form->ListBox1), colors::kBlack);
}

TEST_F(CatalogSearch, ARowReleasedBelowTheGridAddsNothing) {
  capture({"a.mp3"});
  press(1);
  moveHeld({100, form->StringGrid1->height() + 50});
  release({100, form->StringGrid1->height() + 50});
  EXPECT_FALSE(form->DragPending);
  passOver(form->ListBox1);
  passOver(form->ListBox2);
  EXPECT_EQ(form->ListBox1->Count() + form->ListBox2->Count(), 0);
}

// The drag ends with the release: a row let go anywhere but on a deck list is never added when
// the pointer later passes a list.
TEST_F(CatalogSearch, ARowReleasedBesideTheListsIsNeverAddedLater) {
  capture({"a.mp3", "b.mp3", "c.mp3"});
  for (const QPoint at : {QPoint(-120, 200), QPoint(rightOfGrid(), 260)}) {
    press(1);
    moveHeld(at);
    release(at);  // over a deck's buttons or player, not its list
    EXPECT_FALSE(form->DragPending);
    form->StringGrid1->SetRow(3);
    passOver(form->ListBox2);
    passOver(form->ListBox1);
    EXPECT_EQ(form->ListBox1->Count() + form->ListBox2->Count(), 0);
  }
}

TEST_F(CatalogSearch, OnlyTheLeftButtonArmsTheDrag) {
  capture({"a.mp3"});
  for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    gridMouse(QEvent::MouseButtonPress, rowCentre(1), button, button);
    EXPECT_FALSE(form->DragPending) << button;
    gridMouse(QEvent::MouseButtonRelease, {rightOfGrid(), 40}, Qt::NoButton, button);
  }
  passOver(form->ListBox2);
  EXPECT_EQ(form->ListBox2->Count(), 0);
}

// The grid's menu opens on the right button's press and takes its release. However it closes,
// no deck list takes the row afterwards.
TEST_F(CatalogSearch, TheGridsMenuNeverLeavesADragBehind) {
  capture({"a.mp3", "b.mp3"});
  const struct {
    const char* how;
    std::function<void()> close;
  } closings[] = {
      {"Escape", [&] { QTest::keyClick(form->PopupMenu7, Qt::Key_Escape); }},
      {"Play",
       [&] {
         form->MenuItem6->trigger();
         form->PopupMenu7->close();
       }},
  };
  for (const auto& closing : closings) {
    SCOPED_TRACE(closing.how);
    windowClick(Qt::RightButton, rowCentre(2));
    ASSERT_TRUE(form->PopupMenu7->isVisible());
    closing.close();
    EXPECT_FALSE(form->PopupMenu7->isVisible());
    EXPECT_FALSE(form->DragPending);
    passOver(form->ListBox2);
    passOver(form->ListBox1);
    EXPECT_EQ(form->ListBox1->Count() + form->ListBox2->Count(), 0);
  }
  EXPECT_NE(form->PreviewChannel, nullptr);
}

TEST_F(CatalogSearch, LosingTheFocusClearsAnArmedDrag) {
  capture({"a.mp3"});
  form->StringGrid1->setFocus();
  press(1);
  ASSERT_TRUE(form->DragPending);
  form->Edit1->setFocus();
  EXPECT_FALSE(form->DragPending);
  passOver(form->ListBox1);
  EXPECT_EQ(form->ListBox1->Count(), 0);
}

TEST_F(CatalogSearch, APressOnTheBlankRowOfAnEmptyCatalogArmsNothing) {
  press(1);
  EXPECT_FALSE(form->DragPending);
  release({rightOfGrid(), 10});
  passOver(form->ListBox2);
  EXPECT_EQ(form->ListBox2->Count(), 0);
}

}  // namespace
}  // namespace turnova
