// The rows of the collection's table: their texts copied in and held once where they repeat, kept
// in place however many rows and however long the texts, the order given to them and an analysis
// shown in a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/text_store.h"
#include "library/track_rows.h"

namespace turnova {
namespace {

TEST(TrackRowsTest, KeepsCopiesOfTheTextsAndEachRepeatedOneOnce) {
  TrackRows rows;
  for (int n = 0; n < 3; ++n) {
    // The texts go out of scope once the row is added.
    const std::string path = "/m/Artista/" + std::to_string(n) + " faixa.flac";
    const std::string title = "Faixa " + std::to_string(n);
    const std::string artist = "Artista";
    const std::string album = "Álbum de Artista";
    rows.Add({path, artist, title, album, "Samba", "FLAC", "8A", 1000 * n, 1990 + n, 120, 0,
              std::nullopt});
  }
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(rows[row].Path, "/m/Artista/" + std::to_string(row) + " faixa.flac");
    EXPECT_EQ(rows[row].Title, "Faixa " + std::to_string(row));
    EXPECT_EQ(rows[row].Album, "Álbum de Artista");
    EXPECT_EQ(rows[row].DurationMs, 1000 * static_cast<int>(row));
    EXPECT_EQ(rows[row].Year, 1990 + static_cast<int>(row));
  }
  for (std::size_t row = 1; row < rows.size(); ++row) {
    EXPECT_EQ(rows[row].Artist.data(), rows[0].Artist.data());
    EXPECT_EQ(rows[row].Album.data(), rows[0].Album.data());
    EXPECT_EQ(rows[row].Genre.data(), rows[0].Genre.data());
    EXPECT_NE(rows[row].Path.data(), rows[0].Path.data());
  }
}

TEST(TrackRowsTest, TakesTheOrderItIsGivenAndShowsAnAnalysisFoundByListening) {
  TrackRows rows;
  for (const char* path : {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"})
    rows.Add({path, "", "", "", "", "MP3", "", 0, 0, 0, 0, std::nullopt});
  rows.Reorder({2, 0, 1});
  EXPECT_EQ(rows[0].Path, "/m/c.mp3");
  EXPECT_EQ(rows[1].Path, "/m/a.mp3");
  EXPECT_EQ(rows[2].Path, "/m/b.mp3");

  TrackAnalysis listened;
  listened.Bpm = 128;
  listened.Key = MusicalKey{9, true};
  rows.SetAnalysis(0, listened);
  EXPECT_EQ(rows[0].AnalysedBpm, 128);
  EXPECT_EQ(rows[0].AnalysedKey, (MusicalKey{9, true}));
  EXPECT_EQ(rows[1].AnalysedBpm, 0);
  // A result copied from the file's tags is not what the analysis found.
  TrackAnalysis fromTags = listened;
  fromTags.FromTags = true;
  rows.SetAnalysis(0, fromTags);
  EXPECT_EQ(rows[0].AnalysedBpm, 0);
  EXPECT_FALSE(rows[0].AnalysedKey.has_value());
}

TEST(TextStoreTest, KeepsEveryTextInPlaceAcrossManyBlocksAndLongTexts) {
  TextStore store;
  std::vector<std::string> texts;
  std::vector<std::string_view> kept;
  for (int n = 0; n < 20000; ++n) {
    // Now and then a text longer than a quarter of a block, and one longer than a block.
    const std::size_t length = n % 997 == 0 ? 300'000 : n % 499 == 0 ? 70'000 : n % 50;
    texts.push_back(std::string(length, static_cast<char>('a' + n % 26)) + std::to_string(n));
    kept.push_back(store.Copy(texts.back()));
  }
  for (std::size_t n = 0; n < texts.size(); ++n) ASSERT_EQ(kept[n], texts[n]) << n;
  const std::string_view once = store.Shared("Samba");
  EXPECT_EQ(store.Shared(std::string("Sam") + "ba").data(), once.data());
  EXPECT_EQ(once, "Samba");
  EXPECT_TRUE(store.Copy("").empty());
}

}  // namespace
}  // namespace turnova
