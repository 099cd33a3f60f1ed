// The deck lists: the add step, removing, the counters, the context menus and the Delete key,
// and files dropped from a file manager.

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "tests/ui/library_console_fixture.h"

namespace turnova {
namespace {

using Names = std::vector<std::string>;

class DeckLists : public LibraryConsoleTest {
 protected:
  void SetUp() override {
    LibraryConsoleTest::SetUp();
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
      files({std::string("c/") + name});
    captureTree();
  }
  // Adds catalog rows to deck A with its add button.
  void addToA(std::initializer_list<int> rows) {
    for (int row : rows) {
      form->StringGrid1->SetRow(row);
      form->BitBtn14->click();
    }
  }
};

TEST_F(DeckLists, TheFirstSongAddedGoesIntoBothListsAndTheCounter) {
  addToA({2});
  EXPECT_EQ(items(*form->ListBox1), (Names{"b.mp3"}));
  EXPECT_EQ(paths(*form->ListBox3), (Names{at("c/b.mp3")}));
  EXPECT_EQ(form->Panel12->Caption(), QStringLiteral("000001 músicas"));
  EXPECT_EQ(form->ListBox1->ItemIndex(), 0);
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000000 Músicas"));
}

TEST_F(DeckLists, TheSameRowTwiceGivesTwoItems) {
  form->StringGrid1->SetRow(3);
  form->BitBtn15->click();
  form->BitBtn15->click();
  EXPECT_EQ(items(*form->ListBox2), (Names{"c.mp3", "c.mp3"}));
  EXPECT_EQ(paths(*form->ListBox4), (Names{at("c/c.mp3"), at("c/c.mp3")}));
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000002 músicas"));
}

TEST_F(DeckLists, WithoutACatalogRowBehindTheCurrentRowNothingIsAdded) {
  // A cancelled directory capture leaves the add buttons on and the grid with a blank row.
  form->CheckBox6->SetChecked(false);
  modalsOpenedBy([&] { form->BitBtn13Click(form->BitBtn13); },
                 [](QDialog& window) { QTest::keyClick(&window, Qt::Key_Escape); });
  ASSERT_TRUE(form->BitBtn14->isEnabled());
  form->BitBtn14->click();
  EXPECT_EQ(form->ListBox1->Count(), 0);
  EXPECT_EQ(form->ListBox3->Count(), 0);
  EXPECT_EQ(form->Panel12->Caption(), QStringLiteral("000000 Músicas"));
}

TEST_F(DeckLists, RemoveAllEmptiesBothLists) {
  addToA({1, 2, 3, 4, 5});
  form->BitBtn17->click();
  EXPECT_EQ(form->ListBox1->Count() + form->ListBox3->Count(), 0);
  EXPECT_EQ(form->Panel12->Caption(), QStringLiteral("000000 músicas"));
}

TEST_F(DeckLists, RemoveCurrentTakesTheClickedSongFromBothLists) {
  addToA({1, 2, 3, 4, 5});
  form->show();
  QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, {},
                    form->ListBox1->visualItemRect(form->ListBox1->item(2)).center());
  form->BitBtn18->click();
  EXPECT_EQ(items(*form->ListBox1), (Names{"a.mp3", "b.mp3", "d.mp3", "e.mp3"}));
  EXPECT_EQ(paths(*form->ListBox3),
            (Names{at("c/a.mp3"), at("c/b.mp3"), at("c/d.mp3"), at("c/e.mp3")}));
  EXPECT_TRUE(form->ListBox1->selectedItems().isEmpty());
  EXPECT_EQ(form->Panel12->Caption(), QStringLiteral("000004 músicas"));
}

TEST_F(DeckLists, RemoveCurrentOnAFreshListTakesTheFirstAndOnAnEmptyOneNothing) {
  addToA({4, 5});
  form->BitBtn18->click();
  EXPECT_EQ(items(*form->ListBox1), (Names{"e.mp3"}));
  EXPECT_EQ(paths(*form->ListBox3), (Names{at("c/e.mp3")}));
  form->BitBtn20->click();
  EXPECT_EQ(form->ListBox2->Count(), 0);
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000000 músicas"));
}

TEST_F(DeckLists, ContextMenuItemsFollowTheDeckButtonsWhenTheMenuOpens) {
  struct Deck {
    PopupMenu* menu;
    std::vector<BitBtn*> buttons;  // Play, Pause, Stop, remove current
  };
  for (const Deck& deck :
       {Deck{form->PopupMenu5, {form->BitBtn2, form->BitBtn3, form->BitBtn4, form->BitBtn18}},
        Deck{form->PopupMenu6, {form->BitBtn6, form->BitBtn7, form->BitBtn8, form->BitBtn20}}}) {
    SCOPED_TRACE(deck.menu->objectName().toStdString());
    const bool states[] = {true, false, true, false};
    for (std::size_t i = 0; i < 4; ++i) deck.buttons[i]->setEnabled(states[i]);
    deck.menu->Item(3)->setEnabled(false);
    deck.menu->popup(QPoint(0, 0));
    deck.menu->close();
    EXPECT_EQ(deck.menu->Item(0)->isEnabled(), true);
    EXPECT_EQ(deck.menu->Item(1)->isEnabled(), false);
    EXPECT_EQ(deck.menu->Item(2)->isEnabled(), true);
    EXPECT_EQ(deck.menu->Item(4)->isEnabled(), false);
    // The separator is left as it was.
    EXPECT_FALSE(deck.menu->Item(3)->isEnabled());
  }
}

TEST_F(DeckLists, DeleteRemovesOnlyWhileTheMenusExclurIsEnabled) {
  addToA({1, 2, 3});
  form->show();
  QApplication::setActiveWindow(form);
  form->ListBox1->setFocus();
  form->BitBtn18->setEnabled(false);  // the deck plays
  form->PopupMenu5->popup(QPoint(0, 0));
  form->PopupMenu5->close();
  QTest::keyClick(form->ListBox1, Qt::Key_Delete);
  EXPECT_EQ(form->ListBox1->Count(), 3);
  form->BitBtn18->setEnabled(true);  // stopped, but the menu keeps its last state
  QTest::keyClick(form->ListBox1, Qt::Key_Delete);
  EXPECT_EQ(form->ListBox1->Count(), 3);
  form->PopupMenu5->popup(QPoint(0, 0));
  form->PopupMenu5->close();
  QTest::keyClick(form->ListBox1, Qt::Key_Delete);
  EXPECT_EQ(items(*form->ListBox1), (Names{"b.mp3", "c.mp3"}));
}

TEST_F(DeckLists, MenuItemsRunTheButtonsHandlersEvenWhenTheButtonsAreOff) {
  const struct {
    MenuItem* item;
    BitBtn* button;
  } pairs[] = {{form->Play1, form->BitBtn2},     {form->Pause1, form->BitBtn3},
               {form->Stop1, form->BitBtn4},     {form->MenuItem1, form->BitBtn6},
               {form->MenuItem2, form->BitBtn7}, {form->MenuItem3, form->BitBtn8}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.item->objectName().toStdString());
    QObject* ranWith = nullptr;
    pair.button->OnClick = [&](QObject* sender) { ranWith = sender; };
    pair.button->setEnabled(false);
    pair.item->trigger();
    EXPECT_EQ(ranWith, pair.item);
  }
  addToA({1, 2});
  form->BitBtn18->setEnabled(false);
  form->Exclur1->trigger();
  EXPECT_EQ(items(*form->ListBox1), (Names{"b.mp3"}));
}

TEST_F(DeckLists, AudioFilesDroppedFromAFileManagerAreAdded) {
  files({"drop/one.MP3", "drop/two.wav", "drop/cover.jpg", "drop/three.M4A"});
  std::filesystem::create_directories(at("drop/folder.mp3"));
  QMimeData data;
  data.setUrls(
      {QUrl::fromLocalFile(q(at("drop/one.MP3"))), QUrl::fromLocalFile(q(at("drop/cover.jpg"))),
       QUrl::fromLocalFile(q(at("drop/two.wav"))), QUrl::fromLocalFile(q(at("drop/folder.mp3"))),
       QUrl::fromLocalFile(q(at("drop/gone.mp3"))), QUrl::fromLocalFile(q(at("drop/three.M4A"))),
       QUrl(QStringLiteral("https://example.org/x.mp3"))});
  QWidget* viewport = form->ListBox2->viewport();
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_EQ(items(*form->ListBox2), (Names{"one.MP3", "two.wav", "three.M4A"}));
  EXPECT_EQ(paths(*form->ListBox4),
            (Names{at("drop/one.MP3"), at("drop/two.wav"), at("drop/three.M4A")}));
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000003 músicas"));
}

}  // namespace
}  // namespace turnova
