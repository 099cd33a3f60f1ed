// File names that are not UTF-8 in the console: captured, added to a deck, loaded, saved and
// opened again, each path always the file system's own bytes.

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "tests/ui/library_console_fixture.h"

namespace turnova {
namespace {

using Names = std::vector<std::string>;

// A folder with a Latin-1 name holding songs named in Latin-1, with byte sequences that are no
// UTF-8 at all, and in UTF-8, in the order the catalog lists them.
const std::string kFolder = "M\xfasica";
const Names kSongs = {"caf\xc3\xa9.wav", "can\xe7\xe3o.wav", "x\xff\xfe.wav", "z\x80\xe2\x82.wav"};
const QString kShown[] = {QStringLiteral("café.wav"), QStringLiteral("canção.wav"),
                          QStringLiteral("xÿþ.wav"), QStringLiteral("z\uFFFD\u00e2\uFFFD.wav")};

class FileNames : public LibraryConsoleTest {
 protected:
  void SetUp() override {
    LibraryConsoleTest::SetUp();
    for (const std::string& song : kSongs) files({kFolder + "/" + song});
    form->CheckBox3->SetChecked(true);
    captureTree();
  }
  Names songPaths() const {
    Names all;
    for (const std::string& song : kSongs) all.push_back(at(kFolder + "/" + song));
    return all;
  }
  // Loads item `index` of a deck's list as a click on it does.
  void loadItem(ListBox* list, int index) {
    list->SetItemIndex(index);
    list == form->ListBox1 ? form->ListBox1Click(list) : form->ListBox2Click(list);
  }
};

TEST_F(FileNames, TheCatalogShowsEachNameAndKeepsItsBytes) {
  ASSERT_EQ(form->StringGrid1->RowCount(), 5);
  for (int row = 1; row <= 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(form->StringGrid1->Cells(1, row), kShown[row - 1]);
    EXPECT_EQ(form->CatalogEntries[row].Address, songPaths()[row - 1]);
  }
  form->StringGrid1->SetRow(2);
  EXPECT_EQ(form->StringGrid1->toolTip(), q(tree.path()) + QStringLiteral("/Música/canção.wav"));
}

TEST_F(FileNames, DeckListsLoadSaveAndOpenTheBytesThemselves) {
  for (int row = 1; row <= 4; ++row) {
    form->StringGrid1->SetRow(row);
    form->BitBtn14->click();
  }
  EXPECT_EQ(paths(*form->ListBox3), songPaths());
  for (int item = 0; item < 4; ++item) EXPECT_EQ(form->ListBox1->Item(item), kShown[item]);
  for (int item = 0; item < 4; ++item) {
    SCOPED_TRACE(item);
    loadItem(form->ListBox1, item);
    ASSERT_NE(form->ChannelA, nullptr);
    EXPECT_EQ(form->ChannelA->FileName(), songPaths()[static_cast<std::size_t>(item)]);
    EXPECT_EQ(form->Label2->text(), kShown[item]);
  }

  platform.saveAnswers.push_back(at("set"));
  form->BitBtn10->click();
  std::string written;
  for (const std::string& path : songPaths()) written += path + "\r\n";
  EXPECT_EQ(test::ReadText(at("set.IPK")), written);

  platform.openAnswers.push_back(at("set.IPK"));
  form->BitBtn12->click();
  EXPECT_EQ(paths(*form->ListBox4), songPaths());
  for (int item = 0; item < 4; ++item) EXPECT_EQ(form->ListBox2->Item(item), kShown[item]);
  for (int item = 3; item >= 0; --item) {
    SCOPED_TRACE(item);
    loadItem(form->ListBox2, item);
    ASSERT_NE(form->ChannelB, nullptr);
    EXPECT_EQ(form->ChannelB->FileName(), songPaths()[static_cast<std::size_t>(item)]);
  }
  // Nothing was reported missing or wrong.
  EXPECT_EQ(platform.calls,
            (Names{"save dialog: Salva seleção", "open dialog: Abre nova Seleção"}));
  EXPECT_EQ(platform.errors, Names{});
}

TEST_F(FileNames, FilesDroppedFromAFileManagerKeepTheirBytes) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : songPaths())
    urls.append(
        QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/")));
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->ListBox2->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->ListBox2->viewport(), &drop);
  EXPECT_EQ(paths(*form->ListBox4), songPaths());
  ASSERT_NE(form->ChannelB, nullptr);
  EXPECT_EQ(form->ChannelB->FileName(), songPaths()[0]);
}

}  // namespace
}  // namespace turnova
