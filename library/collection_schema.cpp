/*
 * Brings a collection file to the current schema in numbered steps that add up, so a new file and
 * an old one end with the same tables. The version found in the file decides which steps run, and
 * the new number is written last. Nothing here commits: the caller's transaction makes the tables,
 * the folded texts and the number permanent together.
 */
#include "library/collection_schema.h"

#include <stdexcept>
#include <string>

#include "library/collection_rows.h"
#include "library/sqlite_statement.h"

namespace turnova {

namespace {

// Files of version 1 never run this text again, so a change made here would reach new files alone;
// a later change needs a step of its own. Paths are blobs, and SQLite never finds a blob equal to
// a text, so each lookup by path must bind a blob.
constexpr char kVersion1[] = R"sql(
CREATE TABLE folders (
  id INTEGER PRIMARY KEY,
  path BLOB NOT NULL UNIQUE
);
CREATE TABLE tracks (
  id INTEGER PRIMARY KEY,
  path BLOB NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  modified_ns INTEGER NOT NULL,
  format TEXT NOT NULL DEFAULT '',
  duration_ms INTEGER NOT NULL DEFAULT 0,
  artist TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '',
  album TEXT NOT NULL DEFAULT '',
  genre TEXT NOT NULL DEFAULT '',
  comment TEXT NOT NULL DEFAULT '',
  year INTEGER NOT NULL DEFAULT 0,
  track_number INTEGER NOT NULL DEFAULT 0,
  tag_bpm REAL NOT NULL DEFAULT 0,
  tag_key TEXT NOT NULL DEFAULT ''
);
)sql";

// SQLite accepts an added NOT NULL column only with a default. The nullable analysis columns mean
// "not found". The rowid of track_search is the track's id, but no cascade reaches a virtual
// table, so its rows are deleted by hand.
constexpr char kVersion2[] = R"sql(
CREATE TABLE meta (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
ALTER TABLE folders ADD COLUMN device INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tracks ADD COLUMN read_failure TEXT NOT NULL DEFAULT '';
ALTER TABLE tracks ADD COLUMN artist_fold TEXT NOT NULL DEFAULT '';
ALTER TABLE tracks ADD COLUMN title_fold TEXT NOT NULL DEFAULT '';
ALTER TABLE tracks ADD COLUMN album_fold TEXT NOT NULL DEFAULT '';
ALTER TABLE tracks ADD COLUMN genre_fold TEXT NOT NULL DEFAULT '';
ALTER TABLE tracks ADD COLUMN tag_key_fold TEXT NOT NULL DEFAULT '';
CREATE TABLE analysis (
  track_id INTEGER PRIMARY KEY REFERENCES tracks(id) ON DELETE CASCADE,
  bpm REAL NOT NULL,
  first_beat_ms REAL NOT NULL,
  variable_tempo INTEGER NOT NULL,
  key_tonic INTEGER,
  key_minor INTEGER,
  key_wheel INTEGER,
  lufs REAL,
  peak_dbtp REAL,
  start_ms REAL NOT NULL,
  end_ms REAL NOT NULL,
  analyser_version INTEGER NOT NULL,
  from_tags INTEGER NOT NULL,
  failure TEXT NOT NULL
);
CREATE INDEX analysis_version ON analysis(analyser_version);
CREATE INDEX tracks_by_artist ON tracks(artist_fold, album_fold, track_number, path);
CREATE VIRTUAL TABLE track_search USING fts5(folded, tokenize = 'trigram');
)sql";

// Fills the folded texts of the tracks a version 1 file holds.
void FoldExistingTracks(sqlite3* db) {
  SqliteStatement select(db, "SELECT id, path, artist, title, album, genre, tag_key FROM tracks");
  while (select.step()) {
    CollectionTrack track;
    track.Path = select.bytes(1);
    track.Artist = select.bytes(2);
    track.Title = select.bytes(3);
    track.Album = select.bytes(4);
    track.Genre = select.bytes(5);
    track.TagKey = select.bytes(6);
    WriteFoldedTexts(db, select.integer(0), track);
  }
}

int UserVersion(sqlite3* db) {
  SqliteStatement version(db, "PRAGMA user_version");
  return version.step() ? static_cast<int>(version.integer(0)) : 0;
}

bool HasTables(sqlite3* db) {
  SqliteStatement tables(db, "SELECT count(*) FROM sqlite_master");
  return tables.step() && tables.integer(0) > 0;
}

}  // namespace

int UpgradeCollectionSchema(sqlite3* db) {
  const int found = UserVersion(db);
  if (found > kCollectionSchemaVersion) {
    throw std::runtime_error("A coleção foi gravada por uma versão mais nova do programa.");
  }
  if (found == kCollectionSchemaVersion) return found;
  // A database that never set user_version also reads as 0; its tables tell it from an empty file.
  // The store takes this code as damage and sets the file aside.
  if (found == 0 && HasTables(db)) {
    throw SqliteError(SQLITE_NOTADB, "the file holds tables that are not a collection's");
  }
  if (found < 1) ExecuteSql(db, kVersion1);
  if (found < 2) {
    ExecuteSql(db, kVersion2);
    FoldExistingTracks(db);
    // A collection made by an older version is past its first start: its folders are the user's.
    if (found > 0) ExecuteSql(db, "INSERT INTO meta VALUES ('first_folder_offered', '1')");
  }
  ExecuteSql(db, ("PRAGMA user_version = " + std::to_string(kCollectionSchemaVersion)).c_str());
  return found;
}

}  // namespace turnova
