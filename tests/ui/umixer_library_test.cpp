// The capture in the console: media boxes, the general capture and the capture through the
// directory window, clip mode, the catalog's limit and what a capture leaves behind.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QHeaderView>
#include <QStyle>

#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "library/capture.h"
#include "tests/ui/library_console_fixture.h"
#include "ui/controls/look.h"

namespace turnova {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;
using Capturing = LibraryConsoleTest;

// Drives captures from the console and checks what they leave in the grid, the catalog, the
// buttons, the gauge and the recorded platform calls. A test creates files in a temporary tree,
// sets the media boxes and then starts a capture, either through captureTree or by calling the
// handler of BitBtn13 again on the tree already selected. Catalog entries count from 1, as the
// grid's counters do, and an empty catalog shows as one blank row with an empty first address.
// Tests that capture twice look for what the second capture clears, changes or keeps of the first.
TEST_F(Capturing, MediaBoxesClipsExcludeTheOthers) {
  form->show();
  const auto click = [](CheckBox* box) {
    // Sends a mouse event near the left edge of the box, so the change takes the same path as a
    // user's click.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 9));
  };
  click(form->CheckBox5);  // Clips on: Wav and Mp3 go
  EXPECT_TRUE(form->CheckBox5->Checked());
  EXPECT_FALSE(form->CheckBox3->Checked());
  EXPECT_FALSE(form->CheckBox4->Checked());
  click(form->CheckBox3);  // Wav on: Clips goes
  EXPECT_TRUE(form->CheckBox3->Checked());
  EXPECT_FALSE(form->CheckBox5->Checked());
  // Clips clears Wav again, so the next click can show that Mp3 does not bring it back.
  click(form->CheckBox5);
  click(form->CheckBox4);  // Mp3 on: Clips goes, Wav stays off
  EXPECT_TRUE(form->CheckBox4->Checked());
  EXPECT_FALSE(form->CheckBox5->Checked());
  EXPECT_FALSE(form->CheckBox3->Checked());
  click(form->CheckBox3);
  click(form->CheckBox3);  // unchecking changes no other box
  EXPECT_FALSE(form->CheckBox3->Checked());
  EXPECT_TRUE(form->CheckBox4->Checked());
}

TEST_F(Capturing, WithoutAMediaTypeOnlyTellsTheUser) {
  files({"a.mp3"});
  // Mp3 is the media box that starts checked; without it no type is selected.
  form->CheckBox4->SetChecked(false);
  captureTree();
  // The whole list is compared, so the beep must come before the message and nothing else may
  // follow.
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{
                "beep", "message: Seleção Inválida - Selecione algum tipo de mídia"}));
  EXPECT_EQ(gridRows(), (Rows{{"", ""}}));
  EXPECT_TRUE(form->BitBtn13->isEnabled());
}

TEST_F(Capturing, GeneralCaptureFillsTheGridAndEnablesTheAddButtons) {
  // Five of the seven files are expected: notes.txt is no media file, and deep/x.mp3 lies three
  // folders down, one further than the capture goes. a.MP3 shows that the case of the extension
  // does not matter.
  files({"top.mp3", "Rock/b.mp3", "Rock/a.MP3", "Rock/Live/c.mp3", "Rock/Live/deep/x.mp3",
         "Rock/notes.txt"});
  // Wav joins Mp3 here, without which d.wav would not be listed.
  form->CheckBox3->SetChecked(true);
  files({"Rock/Live/d.wav"});
  captureTree();
  // In each folder the files come by name, and before those of its subfolders; the counter runs on
  // across folders.
  EXPECT_EQ(gridRows(), (Rows{{"000001", "top.mp3"},
                              {"000002", "a.MP3"},
                              {"000003", "b.mp3"},
                              {"000004", "c.mp3"},
                              {"000005", "d.wav"}}));
  // The entry's index is the counter in the grid, 000004, and the address is the full path where
  // the grid shows the bare name.
  EXPECT_EQ(form->CatalogEntries[4].Address, at("Rock/Live/c.mp3"));
  // Cells takes the column first and then the row; row 0 is the header.
  EXPECT_EQ(form->StringGrid1->Cells(0, 0), QStringLiteral("Contador"));
  EXPECT_EQ(form->StringGrid1->Cells(1, 0), QStringLiteral("Descrição da Música"));
  EXPECT_EQ(form->StringGrid1->Cells(2, 0), QStringLiteral("Endereço da Música"));
  // Row 1 is the first song, as the header counts as row 0.
  EXPECT_EQ(form->StringGrid1->Row(), 1);
  EXPECT_EQ(form->StringGrid1->palette().color(QPalette::Base), colors::kWhite);
  EXPECT_TRUE(form->StringGrid1->isEnabled());
  for (QWidget* enabled :
       {static_cast<QWidget*>(form->BitBtn13), static_cast<QWidget*>(form->BitBtn14),
        static_cast<QWidget*>(form->BitBtn15), static_cast<QWidget*>(form->BitBtn21)})
    EXPECT_TRUE(enabled->isEnabled()) << enabled->objectName().toStdString();
  EXPECT_EQ(form->CoolGauge1->Progress(), 0);
  EXPECT_EQ(form->CoolGauge1->Text(), QString());
  EXPECT_TRUE(platform.calls.empty());
}

// With the vertical scroll bar showing, the columns still fit the grid: moving the current row
// never scrolls it sideways, and every row's counter shows from its first digit.
TEST_F(Capturing, TheColumnsFitTheGridsClientWidth) {
  // Forty rows are there to bring up the scroll bar; the numbers all have three digits, so order
  // by name is order by number.
  for (int i = 0; i < 40; ++i) files({"many/" + std::to_string(100 + i) + ".mp3"});
  form->show();
  captureTree();
  StringGrid& grid = *form->StringGrid1;
  // Without the scroll bar the viewport would be wider and the test would not cover the narrow
  // case.
  ASSERT_TRUE(grid.verticalScrollBar()->isVisible());
  EXPECT_EQ(grid.columnWidth(0), std::max(48, grid.horizontalHeader()->sectionSizeHint(0)));
  // The viewport's width leaves the scroll bar out, so an exact sum means neither an overflow nor
  // a gap.
  EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
  // As clicks on the names make them current.
  for (const int row : {40, 1, 25}) {
    SCOPED_TRACE(row);
    // Qt's own rows do not count the header and start at 0, so counter 40 is row 39.
    grid.setCurrentCell(row - 1, 1);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid.visualRect(grid.model()->index(row - 1, 0)).left(), 0);
  }
}

// The counter's header reads "Contador" whole in the font the header has, at the window's font
// and at a larger one a desktop may give; the names' column takes what is left.
TEST_F(Capturing, TheCounterHeaderShowsWholeInTheFontInUse) {
  files({"a.mp3"});
  form->show();
  captureTree();
  StringGrid& grid = *form->StringGrid1;
  for (const int pixels : {11, 16}) {
    SCOPED_TRACE(pixels);
    QFont font = grid.font();
    font.setPixelSize(pixels);
    // The font changes after the capture, so the columns have to adapt without another one.
    grid.setFont(font);
    const QHeaderView& header = *grid.horizontalHeader();
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int text = QFontMetrics(header.font()).horizontalAdvance(QStringLiteral("Contador"));
    // The header draws its text with a margin on both sides, hence twice the margin.
    EXPECT_GE(grid.columnWidth(0), text + 2 * margin);
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
  }
}

TEST_F(Capturing, NothingFoundLeavesADisabledGridWithOneBlankRow) {
  files({"a.mp3"});
  captureTree();
  // Makes sure the button was on, so that finding it off later is the work of the second capture.
  ASSERT_TRUE(form->BitBtn14->isEnabled());
  std::filesystem::remove(at("a.mp3"));
  form->BitBtn13Click(form->BitBtn13);
  EXPECT_EQ(gridRows(), (Rows{{"", ""}}));
  EXPECT_FALSE(form->StringGrid1->isEnabled());
  EXPECT_FALSE(form->BitBtn14->isEnabled());
  EXPECT_FALSE(form->BitBtn15->isEnabled());
  // The preview's Play button keeps what the last capture gave it.
  EXPECT_TRUE(form->BitBtn21->isEnabled());
  // The address from the first capture must go too, not just the row in the grid.
  EXPECT_EQ(form->CatalogEntries[1].Address, "");
}

TEST_F(Capturing, AClipCaptureDisablesTheDeckListsUntilAnAudioCapture) {
  // The same tree serves both captures: the clip capture takes the .avi and the .MPG and leaves
  // the mp3, the audio capture does the opposite.
  files({"v/clip.avi", "v/show.MPG", "v/song.mp3"});
  form->CheckBox5->SetChecked(true);
  form->CheckBox4->SetChecked(false);
  captureTree();
  EXPECT_EQ(gridRows(), (Rows{{"000001", "clip.avi"}, {"000002", "show.MPG"}}));
  EXPECT_TRUE(form->MediaPlayer1->isEnabled());
  EXPECT_FALSE(form->Panel15->isEnabled());
  EXPECT_FALSE(form->Panel16->isEnabled());
  EXPECT_FALSE(form->ListBox1->isEnabled());

  form->CheckBox5->SetChecked(false);
  form->CheckBox4->SetChecked(true);
  form->BitBtn13Click(form->BitBtn13);
  EXPECT_EQ(gridRows(), (Rows{{"000001", "song.mp3"}}));
  EXPECT_FALSE(form->MediaPlayer1->isEnabled());
  EXPECT_TRUE(form->Panel15->isEnabled());
  EXPECT_TRUE(form->Panel16->isEnabled());
}

TEST_F(Capturing, ByDirectoryTheWindowCountsTheHighlightedFolderAndOkCapturesIt) {
  std::vector<std::string> twelve;
  // Two-digit numbers keep name order and number order the same, from song10 for entry 1 to song21
  // for entry 12.
  for (int i = 10; i < 22; ++i) twelve.push_back("Music/song" + std::to_string(i) + ".mp3");
  files(twelve);
  files({"Music/sub/deeper.mp3", "Music/readme.txt", "elsewhere.mp3"});
  selectTreeAsDrive();
  // With the general capture off, the button opens the directory window instead of capturing at
  // once.
  form->CheckBox6->SetChecked(false);
  std::vector<std::string> labels;
  // The click returns only when the modal window has closed, so the second function works inside
  // it and has to end with a key that closes it.
  const auto opened =
      modalsOpenedBy([&] { form->BitBtn13Click(form->BitBtn13); },
                     [&](QDialog& window) {
                       labels.push_back(dirWindow->Label1->text().toStdString());
                       dirWindow->dir->setCurrentRow(1);  // the user highlights Music
                       labels.push_back(dirWindow->Label1->text().toStdString());
                       QTest::keyClick(&window, Qt::Key_Return);
                     });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].data(), dirWindow.get());
  // The first label counts elsewhere.mp3 at the top of the tree. Highlighting Music changes it to
  // 12: sub/deeper.mp3 and readme.txt do not count.
  EXPECT_EQ(labels, (std::vector<std::string>{"000001 - Músicas", "000012 - Músicas"}));
  EXPECT_TRUE(dirWindow->Confirmed);
  // The capture takes just what the label counted, so neither the subfolder nor the top of the
  // tree adds a row.
  ASSERT_EQ(gridRows().size(), 12u);
  EXPECT_EQ(gridRows().front(), (std::pair<std::string, std::string>{"000001", "song10.mp3"}));
  EXPECT_EQ(form->CatalogEntries[12].Address, at("Music/song21.mp3"));
  EXPECT_TRUE(form->BitBtn14->isEnabled());
}

TEST_F(Capturing, ACancelledDirectoryCaptureLeavesAnEmptyCatalog) {
  files({"a.mp3"});
  captureTree();
  // A finished capture leaves the gauge at 0, so a 7 that is still there at the end shows that
  // cancelling did not touch it.
  form->CoolGauge1->SetMaxValue(10);
  form->CoolGauge1->SetProgress(7);
  form->CheckBox6->SetChecked(false);
  const auto opened =
      modalsOpenedBy([&] { form->BitBtn13Click(form->BitBtn13); },
                     [](QDialog& window) { QTest::keyClick(&window, Qt::Key_Escape); });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_FALSE(dirWindow->Confirmed);
  // Cancelling does not bring the earlier catalog back: a.mp3 is gone from the grid and from the
  // entries.
  EXPECT_EQ(gridRows(), (Rows{{"", ""}}));
  EXPECT_EQ(form->CatalogEntries[1].Address, "");
  EXPECT_TRUE(form->BitBtn13->isEnabled());
  // The add buttons and the gauge keep their state.
  EXPECT_TRUE(form->BitBtn14->isEnabled());
  EXPECT_EQ(form->CoolGauge1->Progress(), 7);
}

TEST_F(Capturing, TheLastPossibleEntryIs010000AndTheUserIsToldTheCatalogIsFull) {
  // Runs one past the capacity: the files go from 100000.mp3 to 110000.mp3, entry 010000 is
  // 109999.mp3, and the last file finds no room.
  for (int i = 0; i <= kCatalogCapacity; ++i)
    test::MakeFile(at("all/" + std::to_string(100000 + i) + ".mp3"));
  captureTree();
  const Rows rows = gridRows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCatalogCapacity));
  EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"010000", "109999.mp3"}));
  // The user hears and reads this once, at the end of a capture that otherwise keeps its full set
  // of rows.
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"beep", std::string("message: ") + kCatalogFullMessage}));
  EXPECT_TRUE(form->BitBtn13->isEnabled());
}

TEST_F(Capturing, AnUnreadableFolderIsSkippedAndTheCaptureEndsCleanly) {
  files({"A/one.mp3", "locked/two.mp3", "Z/three.mp3"});
  // Lets other users enter the top of the tree, so that "locked" is the only folder out of reach.
  chmod(tree.path().c_str(), 0755);
  chmod(at("locked").c_str(), 0);
  {
    // Permission bits do not stop root, so the capture runs as an ordinary user; the braces end
    // that before the rights are restored.
    const test::AsOrdinaryUser ordinary;
    captureTree();
  }
  // Without its rights back, the folder could not be emptied and deleted by an ordinary user.
  chmod(at("locked").c_str(), 0755);
  // Z comes after "locked" by name, so three.mp3 shows that the capture went on past it, and the
  // counter has no gap.
  EXPECT_EQ(gridRows(), (Rows{{"000001", "one.mp3"}, {"000002", "three.mp3"}}));
  EXPECT_TRUE(form->BitBtn13->isEnabled());
  EXPECT_EQ(form->CoolGauge1->Progress(), 0);
  EXPECT_EQ(form->CoolGauge1->Text(), QString());
  EXPECT_TRUE(platform.calls.empty());
}

}  // namespace
}  // namespace turnova
