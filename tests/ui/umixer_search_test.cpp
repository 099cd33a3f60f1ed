// The catalog's search box, its hint and the drag of a catalog row onto a deck list.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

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
  void gridMouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QWidget* viewport = form->StringGrid1->viewport();
    const QPoint local = viewport->mapFrom(form->StringGrid1, at);
    QMouseEvent event(type, local, viewport->mapToGlobal(local), Qt::LeftButton, held,
                      Qt::NoModifier);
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

TEST_F(CatalogSearch, ARowReleasedRightOfTheGridIsAddedToDeckBWhenThePointerReachesItsList) {
  capture({"a.mp3", "b.mp3"});
  press(2);
  EXPECT_TRUE(form->DragPending);
  moveHeld({rightOfGrid(), 40});
  EXPECT_EQ(listColour(form->ListBox2), colors::kBlue);
  EXPECT_EQ(listColour(form->ListBox1), colors::kBlack);
  release({rightOfGrid(), 40});
  EXPECT_EQ(listColour(form->ListBox2), colors::kBlack);
  EXPECT_TRUE(paths(*form->ListBox4).empty());
  passOver(form->ListBox2);
  EXPECT_EQ(items(*form->ListBox2), (std::vector<std::string>{"b.mp3"}));
  EXPECT_EQ(paths(*form->ListBox4), (std::vector<std::string>{at("c/b.mp3")}));
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000001 músicas"));
  EXPECT_FALSE(form->DragPending);
  passOver(form->ListBox2);
  EXPECT_EQ(form->ListBox2->Count(), 1);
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

TEST_F(CatalogSearch, ALateDropAddsTheCurrentRowToTheListThePointerReaches) {
  capture({"a.mp3", "b.mp3", "c.mp3"});
  press(1);
  release({-120, 200});  // over deck A's player, not its list
  form->StringGrid1->SetRow(3);
  passOver(form->ListBox2);
  EXPECT_EQ(items(*form->ListBox2), (std::vector<std::string>{"c.mp3"}));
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
