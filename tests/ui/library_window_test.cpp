// The window "Biblioteca" on its own, over rows a test hands it: what the table shows of a track,
// the query a typed search and a header click ask for, and the rows its drag, row menu and
// double click give away, in the table's order.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <memory>

#include "analysis/musical_key.h"
#include "library/collection_scan.h"
#include "ui/library_window.h"

namespace turnova {
namespace {

// Fields not passed here keep their defaults, and each test sets the others it needs. The path
// tells the rows apart, since the window's callbacks hand back paths.
CollectionTrack Track(const std::string& path, const std::string& artist,
                      const std::string& title) {
  CollectionTrack track;
  track.Path = path;
  track.Artist = artist;
  track.Title = title;
  return track;
}

// The collection as the window sees it: it answers every query with `rows`, as the table shows
// them, and keeps the queries it was asked.
struct RowsAnswered {
  std::vector<CollectionTrack> rows;
  std::vector<CollectionQuery> asked;
  // The returned function holds `this`, so this object must stay where it is and outlive the
  // window that calls it. It reads `rows` afresh at each query, so a test can change them between
  // two queries.
  CollectionTableModel::RowSource source() {
    return [this](const CollectionQuery& query) {
      // Kept before the answer is built, so `asked.back()` is the query behind the rows last
      // answered.
      asked.push_back(query);
      TrackRows shown;
      // The query is neither applied as a filter nor as an order: rows come back just as `rows`
      // has them. Tests therefore check a search or a sort by the query asked, not by which rows
      // appear.
      for (const CollectionTrack& track : rows) {
        shown.Add({track.Path, track.Artist, track.Title, track.Album, track.Genre, track.Format,
                   track.TagKey, track.DurationMs, track.Year, track.TagBpm, 0, std::nullopt});
        // The analysis goes in by row index, so this must follow the `Add` of the same track,
        // whose row is then the last one.
        if (track.Analysis) shown.SetAnalysis(shown.size() - 1, *track.Analysis);
      }
      return shown;
    };
  }
};

// Each test gets a new window, already shown and loaded with four rows. Row numbers 0 to 3 stand
// for a.mp3, b.flac, c.wav and d.ogg until a test replaces the rows.
class LibraryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    collection.rows = {Track("/m/a.mp3", "Ana", "Um"), Track("/m/b.flac", "Bia", "Dois"),
                       Track("/m/c.wav", "Caio", "Três"), Track("/m/d.ogg", "Davi", "Quatro")};
    window = std::make_unique<LibraryWindow>(collection.source(), nullptr);
    // Shown first, because mouse positions come from the laid-out table, and a child such as the
    // progress bar counts as visible only inside a visible window.
    window->show();
    window->Reload();
  }

  QString cell(int row, int column) const {
    return window->model->index(row, column).data().toString();
  }
  // In the viewport's own coordinates, which the mouse helpers below expect. Any visible cell of
  // the row would serve; this takes the one in column 1.
  QPoint rowCentre(int row) const {
    return window->table->visualRect(window->model->index(row, 1)).center();
  }
  // An item view receives its mouse events on the viewport, so events are sent there and not to
  // the table itself.
  QWidget* viewport() const { return window->table->viewport(); }
  // Leaves the button down; the test ends the gesture itself with a `mouseRelease`.
  void press(int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(viewport(), Qt::LeftButton, modifiers, rowCentre(row));
  }
  void moveTo(const QPoint& at) {
    // A move has no button of its own but reports the left one as held, which makes it part of a
    // drag. `sendEvent` delivers it before returning, so the event can live on the stack.
    QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
  }

  // Declared before the window so that it is destroyed after it: the window's row source points
  // into this object.
  RowsAnswered collection;
  std::unique_ptr<LibraryWindow> window;
};

// Three tracks cover the three cases: values from tags only, values from an analysis beside a tag,
// and values that are absent or unreadable.
TEST_F(LibraryWindowTest, ShowsEachColumnOfATrack) {
  CollectionTrack full = Track("/m/Faixa sem título.mp3", "José", "");
  full.Album = "Álbum";
  full.Genre = "Samba";
  full.Year = 1999;
  full.DurationMs = 187'400;
  full.Format = "MP3";
  full.TagBpm = 128;
  full.TagKey = "8A";
  CollectionTrack analysed = Track("/m/x.flac", "", "Longa");
  analysed.DurationMs = 3'725'000;
  analysed.TagBpm = 100;
  // The optional must hold a value before the next two lines write through it.
  analysed.Analysis = TrackAnalysis{};
  analysed.Analysis->Bpm = 124.26;
  analysed.Analysis->Key = ParseKeyText("F#m");
  CollectionTrack unreadKey = Track("/m/z.wav", "", "");
  unreadKey.TagKey = "o";
  collection.rows = {full, analysed, unreadKey};
  // The window still shows the rows of its first query; replacing `collection.rows` alone changes
  // nothing on screen.
  window->Reload();
  ASSERT_EQ(window->model->rowCount(), 3);
  const QStringList headers = {"Artista", "Título", "Álbum", "Gênero", "Ano",
                               "Duração", "BPM",    "Tom",   "Formato"};
  for (int column = 0; column < headers.size(); ++column)
    EXPECT_EQ(window->model->headerData(column, Qt::Horizontal).toString(), headers[column]);
  struct Case {
    int row;
    int column;
    const char* text;
  };
  // Durations drop the part of a second and show hours only when there are some: 187,400 ms is 187
  // s, so 3:07, and 3,725,000 ms is 3,725 s, so 1:02:05. A tempo has one decimal after a comma, so
  // 124.26 reads 124,3. Zero or missing values show as empty text.
  for (const Case& c :
       {Case{0, CollectionTableModel::Artist, "José"},
        // Without a title tag the title is the file's name.
        Case{0, CollectionTableModel::Title, "Faixa sem título.mp3"},
        Case{0, CollectionTableModel::Album, "Álbum"},
        Case{0, CollectionTableModel::Genre, "Samba"}, Case{0, CollectionTableModel::Year, "1999"},
        Case{0, CollectionTableModel::Duration, "3:07"},
        Case{0, CollectionTableModel::Bpm, "128,0"},
        Case{0, CollectionTableModel::Key, "A minor (8A)"},
        Case{0, CollectionTableModel::Format, "MP3"},
        Case{1, CollectionTableModel::Duration, "1:02:05"},
        // An analysis outranks the tag.
        Case{1, CollectionTableModel::Bpm, "124,3"},
        Case{1, CollectionTableModel::Key, "F# minor (11A)"},
        Case{2, CollectionTableModel::Title, "z.wav"}, Case{2, CollectionTableModel::Year, ""},
        Case{2, CollectionTableModel::Duration, ""}, Case{2, CollectionTableModel::Bpm, ""},
        // A key tag the program cannot read shows as the file has it.
        Case{2, CollectionTableModel::Key, "o"}})
    EXPECT_EQ(cell(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
  // What comes from a tag is marked as such; what the analysis found is not.
  const auto italic = [&](int row, int column) {
    // A cell that gives no font yields a default QFont here, which is not italic, so such a cell
    // passes as unmarked.
    return window->model->index(row, column).data(Qt::FontRole).value<QFont>().italic();
  };
  EXPECT_TRUE(italic(0, CollectionTableModel::Bpm));
  EXPECT_TRUE(italic(0, CollectionTableModel::Key));
  EXPECT_EQ(window->model->index(0, CollectionTableModel::Bpm).data(Qt::ToolTipRole).toString(),
            QStringLiteral("Da etiqueta do arquivo"));
  EXPECT_FALSE(italic(1, CollectionTableModel::Bpm));
  EXPECT_FALSE(italic(1, CollectionTableModel::Key));
  EXPECT_EQ(window->model->index(1, CollectionTableModel::Title).data(Qt::ToolTipRole).toString(),
            QStringLiteral("/m/x.flac"));
}

TEST_F(LibraryWindowTest, TypingAsksForEachSearchAndShowsTheAnswer) {
  // Forgets the query the fixture's `Reload` made, so the indexes below count keystrokes only.
  collection.asked.clear();
  // One key event for each letter, hence four queries: "j", "jo", "jos" and "jose".
  QTest::keyClicks(window->search, QStringLiteral("jose"));
  ASSERT_EQ(collection.asked.size(), 4u);
  EXPECT_EQ(collection.asked[0].Search, "j");
  EXPECT_EQ(collection.asked[3].Search, "jose");
  // Not shown yet: these rows reach the table with the next query, which the blank typed below
  // must not cause.
  collection.rows = {Track("/m/j.mp3", "José", "Só")};
  QTest::keyClicks(window->search, QStringLiteral(" "));
  // Blanks around the text change nothing: the collection is not asked again.
  EXPECT_EQ(collection.asked.size(), 4u);
  // The first Backspace takes off the blank and the second the "e", leaving "jos".
  QTest::keyClick(window->search, Qt::Key_Backspace);
  QTest::keyClick(window->search, Qt::Key_Backspace);
  EXPECT_EQ(collection.asked.back().Search, "jos");
  ASSERT_EQ(window->model->rowCount(), 1);
  EXPECT_EQ(cell(0, CollectionTableModel::Artist), QStringLiteral("José"));
  EXPECT_EQ(window->status->text(), QStringLiteral("1 faixa"));
}

TEST_F(LibraryWindowTest, AHeaderClickAsksForThatColumnsOrderAndASecondReversesIt) {
  // The window opens in artist order, asked once.
  ASSERT_EQ(collection.asked.size(), 1u);
  // Creating, showing and reloading the window in `SetUp` make one query between them.
  EXPECT_EQ(collection.asked[0].SortBy, CollectionColumn::Artist);
  QHeaderView* header = window->table->horizontalHeader();
  const auto clickHeader = [&](int column) {
    // Ten pixels into the section keeps the click off its edge, where a press would begin a resize
    // instead of a sort.
    const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  };
  struct Case {
    int column;
    CollectionColumn sortBy;
    bool descending;
  };
  // The cases run in this order on one window, each starting from the order the last one left. The
  // second click on Year reverses it, and Bpm then starts ascending although Year was left
  // descending.
  for (const Case& c : {Case{CollectionTableModel::Year, CollectionColumn::Year, false},
                        Case{CollectionTableModel::Year, CollectionColumn::Year, true},
                        Case{CollectionTableModel::Bpm, CollectionColumn::Bpm, false},
                        Case{CollectionTableModel::Key, CollectionColumn::Key, false},
                        Case{CollectionTableModel::Format, CollectionColumn::Format, false},
                        Case{CollectionTableModel::Title, CollectionColumn::Title, false}}) {
    // Each click must ask exactly once, so the count is compared before and after it.
    const std::size_t before = collection.asked.size();
    clickHeader(c.column);
    ASSERT_EQ(collection.asked.size(), before + 1) << c.column;
    EXPECT_EQ(collection.asked.back().SortBy, c.sortBy) << c.column;
    EXPECT_EQ(collection.asked.back().Descending, c.descending) << c.column;
  }
}

TEST_F(LibraryWindowTest, DraggingASelectionGivesItsRowsInTheTablesOrder) {
  std::vector<std::string> released;
  QPoint where;
  window->OnRowsReleased = [&](const std::vector<std::string>& paths, const QPoint& global) {
    released = paths;
    where = global;
  };
  // Picked in the order 3, 0, 2, so that the result 0, 2, 3 can only come from the table's order
  // and not from the order of the clicks.
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowCentre(3));
  QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
  QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
  // Held on a selected row and carried over the others and out of the window: the selection
  // stays as it was.
  press(2);
  // Row 1 is not selected; a plain drag selection passing over it would have added it.
  moveTo(rowCentre(1));
  const QPoint outside(-300, rowCentre(1).y());
  moveTo(outside);
  // Checked while the button is still down, before the release reports the rows.
  EXPECT_EQ(window->table->SelectedRows(), (std::vector<int>{0, 2, 3}));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, outside);
  EXPECT_EQ(released, (std::vector<std::string>{"/m/a.mp3", "/m/c.wav", "/m/d.ogg"}));
  EXPECT_EQ(where, viewport()->mapToGlobal(outside));

  // A row not selected is dragged alone.
  released.clear();
  // The selection is still rows 0, 2 and 3, so this press on row 1 replaces it before the drag
  // begins.
  press(1);
  moveTo(rowCentre(3));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowCentre(3));
  EXPECT_EQ(released, (std::vector<std::string>{"/m/b.flac"}));
  EXPECT_EQ(window->table->SelectedRows(), (std::vector<int>{1}));

  // A click without a move drags nothing, and picks that row of a selection alone.
  released.clear();
  // Row 1 is selected from the drag before, so this makes the selection 1 and 2; the plain click
  // after it must narrow that to 2.
  QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowCentre(2));
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(window->table->SelectedRows(), (std::vector<int>{2}));
}

TEST_F(LibraryWindowTest, TheRowMenuSendsTheSelectedRowsToEitherDeck) {
  std::vector<std::pair<int, std::vector<std::string>>> sent;
  window->OnAddToDeck = [&](int deck, const std::vector<std::string>& paths) {
    sent.emplace_back(deck, paths);
  };
  EXPECT_EQ(window->addToDeckA->text(), QStringLiteral("Adicionar ao Deck A"));
  EXPECT_EQ(window->addToDeckB->text(), QStringLiteral("Adicionar ao Deck B"));
  // A click on row 3 and a Shift click on row 1 select the range 1 to 3, made from the bottom up
  // yet sent from the top down.
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowCentre(3));
  QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(1));
  // The menu's actions are triggered directly, without opening the menu. The first leaves the
  // selection in place for the second, and the decks arrive as 1 for A and 2 for B.
  window->addToDeckA->trigger();
  window->addToDeckB->trigger();
  EXPECT_EQ(sent, (std::vector<std::pair<int, std::vector<std::string>>>{
                      {1, {"/m/b.flac", "/m/c.wav", "/m/d.ogg"}},
                      {2, {"/m/b.flac", "/m/c.wav", "/m/d.ogg"}}}));
}

TEST_F(LibraryWindowTest, ADoubleClickAsksForThatRowsPreview) {
  std::vector<std::string> previewed;
  window->OnPreview = [&](const std::string& path) { previewed.push_back(path); };
  // A double click also carries the events of single clicks; the one path expected below shows
  // that these ask for no preview.
  QTest::mouseDClick(viewport(), Qt::LeftButton, {}, rowCentre(2));
  EXPECT_EQ(previewed, (std::vector<std::string>{"/m/c.wav"}));
}

TEST_F(LibraryWindowTest, ShowsTheScanAsItGoesAndTheFoldersByTheirBytes) {
  window->ShowProgress({1234, 20000});
  EXPECT_EQ(window->status->text(), QStringLiteral("Lendo 1234 de 20000"));
  EXPECT_FALSE(window->refresh->isEnabled());
  EXPECT_TRUE(window->progress->isVisible());
  // The bar counts in thousandths, rounded down: 1234 * 1000 / 20000 is 61.7, so 61.
  EXPECT_EQ(window->progress->value(), 61);
  window->ShowScanEnded(QStringLiteral("4 faixas"));
  EXPECT_TRUE(window->refresh->isEnabled());
  EXPECT_FALSE(window->progress->isVisible());

  // The byte 0xFA followed by "s" is not valid UTF-8, so the name could not be rebuilt from
  // decoded text. The callback must return the folder's bytes as they were given.
  const std::string latin1Name = "/m/M\xfasica";
  window->ShowFolders({"/m/Rock", latin1Name});
  ASSERT_EQ(window->folders->count(), 2);
  // With no folder selected there is nothing to remove, so the button waits for a current row.
  EXPECT_FALSE(window->removeFolder->isEnabled());
  window->folders->setCurrentRow(1);
  EXPECT_TRUE(window->removeFolder->isEnabled());
  std::vector<std::string> removed;
  window->OnRemoveFolder = [&](const std::string& folder) { removed.push_back(folder); };
  window->removeFolder->click();
  EXPECT_EQ(removed, (std::vector<std::string>{latin1Name}));
}

TEST_F(LibraryWindowTest, ItsGeometryAndColumnsComeBackFromTheirTexts) {
  window->resize(640, 380);
  window->table->setColumnWidth(CollectionTableModel::Album, 321);
  // `moveSection` takes visual positions. Format's column number serves as one because no section
  // has been moved yet.
  window->table->horizontalHeader()->moveSection(CollectionTableModel::Format, 0);
  window->table->horizontalHeader()->setSortIndicator(CollectionTableModel::Year,
                                                      Qt::DescendingOrder);
  const std::string geometry = window->GeometryText();
  const std::string columns = window->ColumnsText();

  // Declared before the window that asks it, so it outlives that window. Its own `asked` list
  // starts empty.
  RowsAnswered other;
  LibraryWindow again(other.source(), nullptr);
  // Both texts are restored before `show` and `Reload`, so the first query already carries the
  // restored order, Year descending, instead of the usual artist order.
  again.RestoreGeometryText(geometry);
  again.RestoreColumnsText(columns);
  again.show();
  again.Reload();
  EXPECT_EQ(again.size(), QSize(640, 380));
  EXPECT_EQ(again.table->columnWidth(CollectionTableModel::Album), 321);
  EXPECT_EQ(again.table->horizontalHeader()->visualIndex(CollectionTableModel::Format), 0);
  // The order the columns were left in is the collection's first question.
  ASSERT_EQ(other.asked.size(), 1u);
  EXPECT_EQ(other.asked[0].SortBy, CollectionColumn::Year);
  EXPECT_TRUE(other.asked[0].Descending);

  // Texts that are not a layout leave the window as it is.
  LibraryWindow plain(other.source(), nullptr);
  // Taken before either call, so that the comparison below shows whether a refused text altered
  // the size.
  const QSize size = plain.size();
  plain.RestoreGeometryText("not a layout");
  plain.RestoreColumnsText("");
  EXPECT_EQ(plain.size(), size);
  // The width of the Album column in a window whose layout was never restored, unlike the 321 set
  // above.
  EXPECT_EQ(plain.table->columnWidth(CollectionTableModel::Album), 150);
}

}  // namespace
}  // namespace turnova
