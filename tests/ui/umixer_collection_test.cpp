// The window "Biblioteca" in the console, over a real collection in a scratch folder: the
// catalog's menu opens it without moving a control of the console, its rows reach the decks
// through the catalog's add step and the preview player through its Play, its folders are the
// collection's and are scanned when added, and its place and columns outlive the console.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <algorithm>
#include <map>

#include "library/collection_scan.h"
#include "library/playlist_file.h"
#include "tests/ui/library_console_fixture.h"
#include "ui/UMIXER_deck.h"
#include "ui/library_window.h"

namespace turnova {
namespace {

class CollectionWindowTest : public LibraryConsoleTest {
 protected:
  void SetUp() override {
    LibraryConsoleTest::SetUp();
    form->CollectionFile = data.path() + "/collection.sqlite";
  }

  // Tracks in the collection, as a scan would have found them: the file's name is its title.
  void tracks(const std::vector<std::pair<std::string, std::string>>& artistAndFile) {
    files({});
    CollectionStore store(form->CollectionFile);
    for (const auto& [artist, name] : artistAndFile) {
      files({name});
      CollectionTrack track;
      track.Path = at(name);
      track.Artist = artist;
      track.Format = "WAV";
      track.DurationMs = 10;
      store.PutTrack(track);
    }
  }
  LibraryWindow& open() {
    form->Biblioteca1->trigger();
    EXPECT_NE(form->Biblioteca, nullptr);
    return *form->Biblioteca;
  }
  void selectRows(LibraryWindow& window, const std::vector<int>& rows) {
    window.table->clearSelection();
    for (int row : rows)
      window.table->selectionModel()->select(
          window.model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Lets the scan started by the window end, and hands its reports to the window.
  void finishScan() {
    ASSERT_NE(form->CollectionScanner(), nullptr);
    form->CollectionScanner()->WaitForWorker();
    scheduler.advance(CollectionScan::kDeliveryIntervalMs);
  }
  std::map<QString, QRect> consoleGeometry() const {
    std::map<QString, QRect> all;
    for (const QWidget* child : form->findChildren<QWidget*>())
      if (child->window() == form && !child->objectName().isEmpty())
        all[child->objectName()] = child->geometry();
    return all;
  }

  test::ScratchTree data;
};

TEST_F(CollectionWindowTest, TheCatalogsMenuOpensItWithoutMovingTheConsole) {
  tracks({{"Bia", "b.wav"}, {"Ana", "a.wav"}});
  form->show();
  const std::map<QString, QRect> before = consoleGeometry();
  const QSize consoleSize = form->size();
  EXPECT_EQ(form->PopupMenu7->Item(6), form->Biblioteca1);
  EXPECT_TRUE(form->PopupMenu7->Item(5)->isSeparator());
  EXPECT_EQ(form->Biblioteca1->text(), QStringLiteral("Biblioteca..."));
  LibraryWindow& window = open();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isWindow());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Biblioteca"));
  // Resizable: no fixed size.
  EXPECT_LT(window.minimumWidth(), window.maximumWidth());
  ASSERT_EQ(window.model->rowCount(), 2);
  EXPECT_EQ(window.model->index(0, CollectionTableModel::Artist).data().toString(),
            QStringLiteral("Ana"));
  EXPECT_EQ(consoleGeometry(), before);
  EXPECT_EQ(form->size(), consoleSize);
  // The menu's Play, Pause, Stop and Fade out items keep their places.
  form->PopupMenu7Popup(form->PopupMenu7);
  EXPECT_EQ(form->PopupMenu7->Item(4), form->Fadeout1);
  // Closed and asked for again, the same window comes back.
  window.close();
  EXPECT_EQ(&open(), &window);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(CollectionWindowTest, TheSearchFindsAccentedNamesTypedWithout) {
  tracks({{"José", "z.wav"}, {"Maria", "m.wav"}, {"JOSÉ Ramos", "r.wav"}});
  LibraryWindow& window = open();
  QTest::keyClicks(window.search, QStringLiteral("jose"));
  ASSERT_EQ(window.model->rowCount(), 2);
  EXPECT_EQ(window.model->Track(0).Artist, "José");
  EXPECT_EQ(window.model->Track(1).Artist, "JOSÉ Ramos");
  window.search->clear();
  EXPECT_EQ(window.model->rowCount(), 3);
}

TEST_F(CollectionWindowTest, RowsGoToEitherDeckInTheTablesOrderAsTheCatalogsRowGoes) {
  tracks({{"C", "c.wav"}, {"A", "a.wav"}, {"B", "b.wav"}, {"D", "d.wav"}});
  LibraryWindow& window = open();
  selectRows(window, {3, 0, 2});
  window.addToDeckA->trigger();
  EXPECT_EQ(items(*form->ListBox1), (std::vector<std::string>{"a.wav", "c.wav", "d.wav"}));
  EXPECT_EQ(paths(*form->ListBox3),
            (std::vector<std::string>{at("a.wav"), at("c.wav"), at("d.wav")}));
  EXPECT_EQ(form->Panel12->Caption(), QStringLiteral("000003 músicas"));
  // The deck loads its list's current song, as after the catalog's add.
  ASSERT_NE(form->ChannelA, nullptr);
  EXPECT_EQ(form->ChannelA->FileName(), at("a.wav"));

  // Dragged out of the table and let go over deck B's list.
  form->move(0, 0);
  form->show();
  window.move(form->frameGeometry().right() + 50, 0);
  selectRows(window, {1, 3});
  QWidget* viewport = window.table->viewport();
  const QPoint row1 = window.table->visualRect(window.model->index(1, 1)).center();
  const QPoint overListB =
      viewport->mapFromGlobal(form->ListBox2->mapToGlobal(form->ListBox2->rect().center()));
  QTest::mousePress(viewport, Qt::LeftButton, {}, row1);
  QMouseEvent move(QEvent::MouseMove, overListB, viewport->mapToGlobal(overListB), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, overListB);
  EXPECT_EQ(items(*form->ListBox2), (std::vector<std::string>{"b.wav", "d.wav"}));
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000002 músicas"));
  ASSERT_NE(form->ChannelB, nullptr);
  EXPECT_EQ(form->ChannelB->FileName(), at("b.wav"));

  // Let go anywhere else, the rows go nowhere.
  const QPoint overCrossfader =
      viewport->mapFromGlobal(form->Panel11->mapToGlobal(form->Panel11->rect().center()));
  QTest::mousePress(viewport, Qt::LeftButton, {}, row1);
  QMouseEvent away(QEvent::MouseMove, overCrossfader, viewport->mapToGlobal(overCrossfader),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &away);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, overCrossfader);
  EXPECT_EQ(form->ListBox1->Count(), 3);
  EXPECT_EQ(form->ListBox2->Count(), 2);

  // In clip mode the deck lists take nothing, from here as from the catalog.
  form->Panel15->setEnabled(false);
  window.addToDeckA->trigger();
  EXPECT_EQ(form->ListBox1->Count(), 3);
}

TEST_F(CollectionWindowTest, AFullDeckListTakesTheRowsUpToItsEndAndSaysSo) {
  tracks({{"A", "a.wav"}, {"B", "b.wav"}});
  for (std::size_t i = 0; i + 1 < kDeckListCapacity; ++i) {
    form->ListBox1->Add(QStringLiteral("x"));
    form->ListBox3->AddPath("/x");
  }
  LibraryWindow& window = open();
  selectRows(window, {0, 1});
  window.addToDeckA->trigger();
  EXPECT_EQ(static_cast<std::size_t>(form->ListBox1->Count()), kDeckListCapacity);
  EXPECT_EQ(form->ListBox3->Path(form->ListBox3->Count() - 1), at("a.wav"));
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(),
                       "message: " + std::string(kDeckListFullMessage)),
            1);
}

TEST_F(CollectionWindowTest, ADoubleClickPlaysTheRowInThePreviewPlayer) {
  tracks({{"A", "a.wav"}, {"B", "b.wav"}});
  LibraryWindow& window = open();
  QWidget* viewport = window.table->viewport();
  QTest::mouseDClick(viewport, Qt::LeftButton, {},
                     window.table->visualRect(window.model->index(1, 0)).center());
  ASSERT_NE(form->PreviewChannel, nullptr);
  EXPECT_EQ(form->PreviewChannel->FileName(), at("b.wav"));
  EXPECT_TRUE(form->PreviewChannel->Playing());
  EXPECT_FALSE(form->BitBtn21->isEnabled());
  EXPECT_TRUE(form->BitBtn22->isEnabled());
  EXPECT_TRUE(form->BitBtn23->isEnabled());
  // The next one takes its place.
  QTest::mouseDClick(viewport, Qt::LeftButton, {},
                     window.table->visualRect(window.model->index(0, 0)).center());
  EXPECT_EQ(form->PreviewChannel->FileName(), at("a.wav"));
  EXPECT_TRUE(form->PreviewChannel->Playing());
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(CollectionWindowTest, ADoubleClickWhileAClipPlaysEndsTheClipFirst) {
  tracks({{"A", "a.wav"}});
  files({"v.avi"});
  form->CheckBox5->SetChecked(true);
  captureTree();
  form->StringGrid1DblClick(form->StringGrid1);
  ASSERT_TRUE(form->StringGrid1->isHidden());
  form->CheckBox5->SetChecked(false);
  LibraryWindow& window = open();
  media.calls.clear();
  QTest::mouseDClick(window.table->viewport(), Qt::LeftButton, {},
                     window.table->visualRect(window.model->index(0, 0)).center());
  EXPECT_EQ(media.calls, (std::vector<std::string>{"stop", "close", "display none"}));
  EXPECT_FALSE(form->StringGrid1->isHidden());
  ASSERT_NE(form->PreviewChannel, nullptr);
  EXPECT_EQ(form->PreviewChannel->FileName(), at("a.wav"));
  EXPECT_TRUE(form->PreviewChannel->Playing());
}

TEST_F(CollectionWindowTest, AFolderAddedIsScannedAndAFolderRemovedTakesItsTracks) {
  files({"Rock/one.wav", "Rock/Live/two.wav"});
  LibraryWindow& window = open();
  EXPECT_EQ(window.model->rowCount(), 0);
  // A cancelled dialog changes nothing.
  window.addFolder->click();
  EXPECT_EQ(platform.calls.back(), "directory dialog: Adicionar pasta à biblioteca");
  EXPECT_EQ(platform.dialogs.back().initialDirectory, platform.musicDir);
  EXPECT_EQ(window.folders->count(), 0);
  EXPECT_EQ(form->CollectionScanner()->Running(), false);

  platform.directoryAnswers = {at("Rock")};
  window.addFolder->click();
  EXPECT_EQ(form->Collection()->Folders(), (std::vector<std::string>{at("Rock")}));
  ASSERT_EQ(window.folders->count(), 1);
  EXPECT_FALSE(window.refresh->isEnabled());
  finishScan();
  EXPECT_TRUE(window.refresh->isEnabled());
  ASSERT_EQ(window.model->rowCount(), 2);
  EXPECT_EQ(window.status->text(), QStringLiteral("2 faixas: 2 novas, 0 atualizadas, 0 retiradas"));

  // "Atualizar" finds what came since.
  files({"Rock/three.wav"});
  window.refresh->click();
  finishScan();
  EXPECT_EQ(window.model->rowCount(), 3);

  window.folders->setCurrentRow(0);
  window.removeFolder->click();
  EXPECT_TRUE(form->Collection()->Folders().empty());
  EXPECT_EQ(window.folders->count(), 0);
  EXPECT_EQ(window.model->rowCount(), 0);
}

TEST_F(CollectionWindowTest, ItsPlaceSizeAndColumnsAreThereAtTheNextStart) {
  LibraryWindow& window = open();
  window.resize(700, 420);
  window.table->setColumnWidth(CollectionTableModel::Genre, 234);
  window.close();
  EXPECT_EQ(platform.settings.count("biblioteca/geometria"), 1u);
  EXPECT_EQ(platform.settings.count("biblioteca/colunas"), 1u);

  // The console starts again on the same settings.
  startWith(TypicalSoundCard());
  form->CollectionFile = data.path() + "/collection.sqlite";
  LibraryWindow& again = open();
  EXPECT_EQ(again.size(), QSize(700, 420));
  EXPECT_EQ(again.table->columnWidth(CollectionTableModel::Genre), 234);
}

TEST_F(CollectionWindowTest, OnItsFirstOpeningTheMusicFolderIsTheCollectionsFirstFolder) {
  files({"Música/a.wav"});
  platform.musicDir = at("Música");
  LibraryWindow& window = open();
  EXPECT_EQ(form->Collection()->Folders(), (std::vector<std::string>{at("Música")}));
  finishScan();
  EXPECT_EQ(window.model->rowCount(), 1);
}

TEST_F(CollectionWindowTest, WithoutAMusicFolderTheHomeFolderIsNotTakenForOne) {
  platform.musicDir = QFile::encodeName(QDir::homePath()).toStdString();
  open();
  EXPECT_TRUE(form->Collection()->Folders().empty());
  EXPECT_FALSE(form->CollectionScanner()->Running());
}

}  // namespace
}  // namespace turnova
