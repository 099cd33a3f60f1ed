/*
 * Derives the folded copies of a track's texts that sorting and searching use, and writes them to
 * the track's row and to the search index.
 */
#include "library/collection_rows.h"

#include "library/folded_text.h"
#include "library/sqlite_statement.h"
#include "library/track_tags.h"

namespace turnova {

namespace {

// The file name as a person reads it (UTF-8, or Latin-1 for other bytes), without extension.
std::string ReadableName(const CollectionTrack& track) { return DisplayTitle({}, track.Path); }

}  // namespace

std::string SearchText(const CollectionTrack& track) {
  // The file name goes in even when there is a title, so a track is found by either.
  return FoldedText(track.Artist + "\n" + track.Title + "\n" + track.Album + "\n" + track.Genre +
                    "\n" + ReadableName(track));
}

// The row in tracks must exist already, as UPDATE adds none. The three statements open no
// transaction of their own.
void WriteFoldedTexts(sqlite3* db, std::int64_t id, const CollectionTrack& track) {
  SqliteStatement folds(db,
                        "UPDATE tracks SET artist_fold = ?, title_fold = ?, album_fold = ?, "
                        "genre_fold = ?, tag_key_fold = ? WHERE id = ?");
  folds.bindText(1, FoldedText(track.Artist))
      .bindText(2, FoldedText(track.Title.empty() ? ReadableName(track) : track.Title))
      .bindText(3, FoldedText(track.Album))
      .bindText(4, FoldedText(track.Genre))
      .bindText(5, FoldedText(track.TagKey))
      .bindInteger(6, id)
      .run();
  // Deleting first serves both cases: a new track has nothing to delete, and a changed one loses
  // its old index row before the insert.
  SqliteStatement forget(db, "DELETE FROM track_search WHERE rowid = ?");
  forget.bindInteger(1, id).run();
  SqliteStatement index(db, "INSERT INTO track_search (rowid, folded) VALUES (?, ?)");
  index.bindInteger(1, id).bindText(2, SearchText(track)).run();
}

}  // namespace turnova
