// The collection's store on real SQLite files in scratch folders: paths kept as bytes, folders,
// the accent-blind search and the sort, the analysis, an older schema brought forward, and the
// files it must survive (damaged, locked by another program).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/musical_key.h"
#include "library/collection_schema.h"
#include "library/collection_store.h"
#include "tests/library/library_test_support.h"

namespace turnova {
namespace {

// Size and ModifiedNs are the same for each track made here, so putting a path again looks like
// the same file with other tags. A test that needs a changed file sets Size itself.
CollectionTrack Track(const std::string& path, const std::string& artist, const std::string& title,
                      const std::string& album = {}) {
  CollectionTrack track;
  track.Path = path;
  track.Size = 1000;
  track.ModifiedNs = 1;
  track.Format = "MP3";
  track.Artist = artist;
  track.Title = title;
  track.Album = album;
  return track;
}

// Keeps the order of the rows, so it serves to check a sort as well as a search.
std::vector<std::string> Paths(const std::vector<CollectionTrack>& rows) {
  std::vector<std::string> paths;
  for (const CollectionTrack& row : rows) paths.push_back(row.Path);
  return paths;
}

std::string JournalMode(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
  sqlite3_step(statement);
  // The text belongs to the statement and is gone once that is finalized, so it is copied into a
  // string first.
  const std::string mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  return mode;
}

class CollectionStoreTest : public ::testing::Test {
 protected:
  // The fixture does not make the "data" folder. Opening a store does, and a test that writes the
  // file by other means must create the folder first.
  std::string database() const { return scratch_.path() + "/data/collection.sqlite"; }
  test::ScratchTree scratch_;
};

TEST_F(CollectionStoreTest, DefaultPathFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The value is copied because the pointer from getenv may not outlive the setenv below. `saved`
  // itself is then used only to tell whether the variable was set at all.
  const std::string before = saved != nullptr ? saved : "";
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(CollectionStore::DefaultPath(), "/srv/data/Sorvelo/Turnova/collection.sqlite");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(CollectionStore::DefaultPath(),
            std::string(std::getenv("HOME")) + "/.local/share/Sorvelo/Turnova/collection.sqlite");
  // When the variable was not set at the start, the unsetenv above has already left things as they
  // were.
  if (saved != nullptr) setenv("XDG_DATA_HOME", before.c_str(), 1);
}

TEST_F(CollectionStoreTest, MakesItsFolderAndKeepsTracksInWalMode) {
  {
    // The block closes this store, so the checks after it read what reached the disk and not what
    // this connection remembers.
    CollectionStore store(database());
    EXPECT_TRUE(store.Notice().empty());
    EXPECT_FALSE(store.ReadOnly());
    EXPECT_EQ(JournalMode(store.Connection()), "wal");
    // PutTrack returns true for a new path and false when it replaces the track already stored
    // there, which is why the second call gives false and the count stays at 1.
    EXPECT_TRUE(store.PutTrack(Track("/m/a.mp3", "Artist", "Title")));
    EXPECT_FALSE(store.PutTrack(Track("/m/a.mp3", "Artist", "Other title")));
  }
  CollectionStore again(database());
  ASSERT_EQ(again.TrackCount(), 1);
  EXPECT_EQ(again.Track("/m/a.mp3")->Title, "Other title");
}

TEST_F(CollectionStoreTest, PathsAreTheFileSystemsBytes) {
  // Latin-1 bytes, which are no UTF-8, and a NUL-free run of control bytes.
  const std::vector<std::string> paths = {"/m/Jos\xe9.mp3", "/m/\xff\xfe\x01.wav",
                                          "/m/Jos\xc3\xa9.mp3"};
  {
    CollectionStore store(database());
    for (const std::string& path : paths) store.PutTrack(Track(path, "", ""));
  }
  CollectionStore store(database());
  EXPECT_EQ(store.TrackCount(), 3);
  for (const std::string& path : paths) {
    ASSERT_TRUE(store.Track(path).has_value()) << path;
    // The path must come back byte for byte, since it is what the file is opened by.
    EXPECT_EQ(store.Track(path)->Path, path);
  }
}

TEST_F(CollectionStoreTest, FoldersAreKeptPlainAndRemovingOneDropsOnlyItsOwnTracks) {
  CollectionStore store(database());
  // The four calls leave three folders. The trailing slash and the ".." are resolved, the second
  // "/m/one" is the same as the first and adds nothing, and "inner" is kept although it lies in
  // another folder of the list.
  store.AddFolder("/m/one/");
  store.AddFolder("/m/two/../two");
  store.AddFolder("/m/one");
  store.AddFolder("/m/one/inner");
  EXPECT_EQ(store.Folders(), (std::vector<std::string>{"/m/one", "/m/two", "/m/one/inner"}));
  store.PutTrack(Track("/m/one/a.mp3", "", ""));
  store.PutTrack(Track("/m/one/inner/b.mp3", "", ""));
  // "/m/one2" begins with the same letters as "/m/one" but is not below it. Matching the bare
  // prefix would drop this track together with the folder.
  store.PutTrack(Track("/m/one2/c.mp3", "", ""));
  store.PutTrack(Track("/m/two/d.mp3", "", ""));
  // b.mp3 lies below "/m/one" too, but it stays because "/m/one/inner" is still a folder of the
  // collection.
  store.RemoveFolder("/m/one");
  EXPECT_EQ(store.Folders(), (std::vector<std::string>{"/m/two", "/m/one/inner"}));
  EXPECT_EQ(Paths(store.Query({"", CollectionColumn::File, false})),
            (std::vector<std::string>{"/m/one/inner/b.mp3", "/m/one2/c.mp3", "/m/two/d.mp3"}));
}

TEST_F(CollectionStoreTest, TheMusicFolderBecomesTheFirstFolderOnlyOnTheFirstStart) {
  const std::string music = scratch_.path() + "/Música";
  std::filesystem::create_directories(music);
  {
    CollectionStore store(database());
    EXPECT_TRUE(store.AdoptFirstFolder(music));
    EXPECT_EQ(store.Folders(), std::vector<std::string>{music});
    // Leaves the list empty before closing. The next start must still not adopt the folder, so an
    // empty list alone does not count as a first start.
    store.RemoveFolder(music);
  }
  CollectionStore store(database());
  EXPECT_FALSE(store.AdoptFirstFolder(music));
  EXPECT_TRUE(store.Folders().empty());

  CollectionStore other(scratch_.path() + "/other.sqlite");
  // This database is new, so the refusal comes from the folder's not existing and not from an
  // earlier start.
  EXPECT_FALSE(other.AdoptFirstFolder(scratch_.path() + "/missing"));
  EXPECT_TRUE(other.Folders().empty());
}

TEST_F(CollectionStoreTest, SearchIsBlindToCaseAndAccentsAcrossEveryField) {
  CollectionStore store(database());
  store.PutTrack(Track("/m/1.mp3", "José Gonçalves", "Noite"));
  store.PutTrack(Track("/m/2.mp3", "Maria", "JOSEFINA"));
  store.PutTrack(Track("/m/3.mp3", "Ana", "Dia", "Álbum Branco"));
  // Artist and title are empty, so "coracao" can find this track only through its file name.
  store.PutTrack(Track("/m/Coração.mp3", "", ""));
  CollectionTrack genre = Track("/m/5.mp3", "", "");
  genre.Genre = "Forró";
  store.PutTrack(genre);
  // Each word may match inside a longer one ("ia" in "Maria"), and every word must match, though
  // not in the same field: "jose ia" takes its first from the title "JOSEFINA" and its second from
  // the artist. The lone quotation mark is searched for as a character; it is not query syntax and
  // causes no error.
  const struct {
    const char* search;
    std::vector<std::string> found;
  } cases[] = {
      {"jose", {"/m/1.mp3", "/m/2.mp3"}},
      {"JOSÉ", {"/m/1.mp3", "/m/2.mp3"}},
      {"gonc noite", {"/m/1.mp3"}},
      {"album", {"/m/3.mp3"}},
      {"coracao", {"/m/Coração.mp3"}},
      {"forro", {"/m/5.mp3"}},
      {"a", {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/Coração.mp3"}},
      {"ia", {"/m/2.mp3", "/m/3.mp3"}},
      {"jose ia", {"/m/2.mp3"}},
      {"\"jose", {}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Paths(store.Query({c.search, CollectionColumn::File, false})), c.found) << c.search;
  }
}

TEST_F(CollectionStoreTest, SortsByEachColumnWithoutRegardToCaseOrAccents) {
  CollectionStore store(database());
  // In UTF-8 the first byte of "á" is greater than any ASCII letter, so a plain byte comparison
  // would put "álvaro" after "Bruno". With the accent ignored it falls between "Alice" and
  // "Bruno".
  CollectionTrack a = Track("/m/a.mp3", "álvaro", "Zebra");
  a.Year = 2001;
  a.DurationMs = 300;
  CollectionTrack b = Track("/m/b.mp3", "Bruno", "abelha");
  b.Year = 1999;
  b.DurationMs = 100;
  CollectionTrack c = Track("/m/c.mp3", "Alice", "Élan");
  c.Year = 2010;
  c.DurationMs = 200;
  for (const CollectionTrack& track : {a, b, c}) store.PutTrack(track);
  TrackAnalysis fast;
  fast.Bpm = 140;
  // Tracks b and c get a tempo of 140 and 90 and track a gets no analysis. Sorted by tempo, a
  // therefore comes first, ahead of 90 and 140.
  store.WriteAnalysis("/m/b.mp3", fast);
  TrackAnalysis slow;
  slow.Bpm = 90;
  store.WriteAnalysis("/m/c.mp3", slow);
  const struct {
    CollectionColumn column;
    bool descending;
    std::vector<std::string> order;
  } cases[] = {
      {CollectionColumn::Artist, false, {"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"}},
      {CollectionColumn::Artist, true, {"/m/b.mp3", "/m/a.mp3", "/m/c.mp3"}},
      {CollectionColumn::Title, false, {"/m/b.mp3", "/m/c.mp3", "/m/a.mp3"}},
      {CollectionColumn::Year, false, {"/m/b.mp3", "/m/a.mp3", "/m/c.mp3"}},
      {CollectionColumn::Duration, true, {"/m/a.mp3", "/m/c.mp3", "/m/b.mp3"}},
      {CollectionColumn::Bpm, false, {"/m/a.mp3", "/m/c.mp3", "/m/b.mp3"}},
  };
  for (const auto& c : cases) {
    // The column's number and the direction are printed on a failure, because the paths alone do
    // not tell which case it was.
    EXPECT_EQ(Paths(store.Query({"", c.column, c.descending})), c.order)
        << static_cast<int>(c.column) << c.descending;
  }
  EXPECT_EQ(ParseCollectionColumn("duration"), CollectionColumn::Duration);
  // A name that is not a column gives no value and no default, so the caller must check before
  // using the result.
  EXPECT_FALSE(ParseCollectionColumn("size").has_value());
}

TEST_F(CollectionStoreTest, SortsByKeyFoundKeysFirstByTheirWheelNumberMinorBeforeMajor) {
  CollectionStore store(database());
  // On the wheel Dm is 7A, Am is 8A and C is 8B, which gives c, b, a. The tag "1A" of a.mp3 plays
  // no part, because a key was found. The tracks without a found key follow in the order of their
  // tags: none, "1A", "5A".
  const struct {
    const char* path;
    const char* found;
    const char* tag;
  } tracks[] = {
      {"/m/a.mp3", "C", "1A"},
      {"/m/b.mp3", "Am", ""},
      {"/m/c.mp3", "Dm", ""},
      {"/m/d.mp3", nullptr, "5A"},
      {"/m/e.mp3", nullptr, ""},
      // Analysed, but no key was found (silence).
      {"/m/f.mp3", "", "1A"},
  };
  for (const auto& track : tracks) {
    CollectionTrack stored = Track(track.path, "", "");
    stored.TagKey = track.tag;
    store.PutTrack(stored);
    // A null `found` leaves the track without any analysis, while an empty one stores an analysis
    // that has no key. Both kinds must sort among the tracks without a found key.
    if (track.found == nullptr) continue;
    TrackAnalysis analysis;
    analysis.Key = ParseKeyText(track.found);
    store.WriteAnalysis(track.path, analysis);
  }
  const std::vector<std::string> ascending = {"/m/c.mp3", "/m/b.mp3", "/m/a.mp3",
                                              "/m/e.mp3", "/m/f.mp3", "/m/d.mp3"};
  EXPECT_EQ(Paths(store.Query({"", CollectionColumn::Key, false})), ascending);
  // Descending is the exact reverse, so the tracks without a found key then come first.
  EXPECT_EQ(Paths(store.Query({"", CollectionColumn::Key, true})),
            std::vector<std::string>(ascending.rbegin(), ascending.rend()));
}

TEST_F(CollectionStoreTest, TheTablesRowsComeInTheTracksOrderWithWhatTheTableShows) {
  CollectionStore store(database());
  // An analysedBpm of 0 means that the track gets no analysis. Two artists differ only in case and
  // accent and share a title, so the sort has real ties to settle.
  const struct {
    const char* path;
    const char* artist;
    const char* title;
    const char* album;
    int year;
    double analysedBpm;
  } tracks[] = {
      {"/m/z.flac", "Élio", "Mesmo", "Um", 1990, 0}, {"/m/y.mp3", "elio", "Mesmo", "Dois", 1990, 0},
      {"/m/x.mp3", "Ana", "", "Um", 2001, 120.5},    {"/m/w.ogg", "Bruno", "Água", "", 0, 98},
      {"/m/v.mp3", "Ana", "Zumbi", "Um", 2001, 0},
  };
  for (const auto& track : tracks) {
    CollectionTrack stored = Track(track.path, track.artist, track.title, track.album);
    stored.Year = track.year;
    // Every track has the same tag tempo, so a row that gave it out as the analysed tempo would
    // show 100 where 0 is expected.
    stored.TagBpm = 100;
    store.PutTrack(stored);
    if (track.analysedBpm == 0) continue;
    TrackAnalysis analysis;
    analysis.Bpm = track.analysedBpm;
    analysis.Key = ParseKeyText("Am");
    store.WriteAnalysis(track.path, analysis);
  }
  // Three searches, ten columns and two directions make 60 queries. Each is run through both Query
  // and Rows, and the full tracks from Query are the measure for the lighter rows.
  for (const std::string search : {"", "mesmo", "um"}) {
    for (const char* name : {"file", "artist", "title", "album", "genre", "year", "duration", "bpm",
                             "key", "format"}) {
      for (const bool descending : {false, true}) {
        // The parsed column is used without a check, so each name in the list above must be one
        // that ParseCollectionColumn knows.
        const CollectionQuery query{search, *ParseCollectionColumn(name), descending};
        const std::vector<CollectionTrack> whole = store.Query(query);
        const TrackRows shown = store.Rows(query);
        // The loop indexes both lists by the same number, so a difference in length has to end the
        // test here.
        ASSERT_EQ(shown.size(), whole.size()) << search << " " << name;
        for (std::size_t row = 0; row < whole.size(); ++row) {
          SCOPED_TRACE(search + " " + name + (descending ? " desc " : " ") + whole[row].Path);
          EXPECT_EQ(shown[row].Path, whole[row].Path);
          EXPECT_EQ(shown[row].Artist, whole[row].Artist);
          EXPECT_EQ(shown[row].Title, whole[row].Title);
          EXPECT_EQ(shown[row].Album, whole[row].Album);
          EXPECT_EQ(shown[row].Format, whole[row].Format);
          EXPECT_EQ(shown[row].Year, whole[row].Year);
          EXPECT_EQ(shown[row].TagBpm, whole[row].TagBpm);
          EXPECT_EQ(shown[row].AnalysedBpm, whole[row].Analysis ? whole[row].Analysis->Bpm : 0);
          // This holds because each analysis stored above has a key. An analysis without one would
          // leave AnalysedKey empty while Analysis is set.
          EXPECT_EQ(shown[row].AnalysedKey.has_value(), whole[row].Analysis.has_value());
        }
      }
    }
  }
  // Ties on every term go by the path: both "Mesmo" are one title, both "Élio" one artist.
  EXPECT_EQ(Paths(store.Query({"mesmo", CollectionColumn::Title, false})),
            (std::vector<std::string>{"/m/y.mp3", "/m/z.flac"}));
}

TEST_F(CollectionStoreTest, KeepsEachTracksAnalysisAndListsTheTracksStillToAnalyse) {
  CollectionStore store(database());
  for (const char* path : {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}) store.PutTrack(Track(path, "", ""));
  TrackAnalysis analysis;
  analysis.Bpm = 124.5;
  analysis.FirstBeatMs = 12.25;
  analysis.VariableTempo = true;
  // Nine semitones above C, and minor: A minor, the key that is "8A" as a tag in the test of the
  // analysis source.
  analysis.Key = MusicalKey{9, true};
  analysis.Lufs = -9.5;
  analysis.StartMs = 100;
  analysis.EndMs = 180000;
  EXPECT_TRUE(store.WriteAnalysis("/m/a.mp3", analysis));
  TrackAnalysis old;
  // One version behind, so b.mp3 is listed for analysis again although it has a stored result.
  // c.mp3 is listed because it has none.
  old.AnalyserVersion = kAnalyserVersion - 1;
  old.Failure = "silêncio";
  EXPECT_TRUE(store.WriteAnalysis("/m/b.mp3", old));
  // There is no track at this path, so nothing is written. The count of the table at the end would
  // show a stray row.
  EXPECT_FALSE(store.WriteAnalysis("/m/gone.mp3", analysis));

  const std::optional<TrackAnalysis> stored = store.Track("/m/a.mp3")->Analysis;
  ASSERT_TRUE(stored.has_value());
  // 124.5, 12.25 and -9.5 are exact in binary, so they can be compared with plain equality after
  // the trip through the database.
  EXPECT_EQ(stored->Bpm, 124.5);
  EXPECT_EQ(stored->FirstBeatMs, 12.25);
  EXPECT_TRUE(stored->VariableTempo);
  EXPECT_EQ(stored->Key, (MusicalKey{9, true}));
  EXPECT_EQ(stored->Lufs, -9.5);
  // The peak was never set and must come back as missing, not as 0, which would be a real level.
  EXPECT_FALSE(stored->PeakDbtp.has_value());
  EXPECT_EQ(stored->EndMs, 180000);
  EXPECT_EQ(stored->AnalyserVersion, kAnalyserVersion);
  EXPECT_EQ(store.Track("/m/b.mp3")->Analysis->Failure, "silêncio");
  EXPECT_EQ(store.TracksToAnalyse(), (std::vector<std::string>{"/m/b.mp3", "/m/c.mp3"}));
  EXPECT_EQ(store.TracksToAnalyse(1), std::vector<std::string>{"/m/b.mp3"});

  // A file that changed is of other sound: its analysis goes.
  CollectionTrack changed = Track("/m/a.mp3", "", "");
  // The helper gives each track a size of 1000, so 2000 marks the file as changed, and PutTrack
  // then drops the stored analysis.
  changed.Size = 2000;
  store.PutTrack(changed);
  EXPECT_FALSE(store.Track("/m/a.mp3")->Analysis.has_value());
  store.RemoveTrack("/m/b.mp3");
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(store.Connection(), "SELECT count(*) FROM analysis", -1, &count, nullptr);
  sqlite3_step(count);
  // The row of a.mp3 went with its change and that of b.mp3 with its track. c.mp3 never had one,
  // so the table must be empty.
  EXPECT_EQ(sqlite3_column_int(count, 0), 0);
  sqlite3_finalize(count);
}

TEST_F(CollectionStoreTest, TheAnalysisSourceFallsBackOnTheTags) {
  CollectionStore store(database());
  CollectionTrack tagged = Track("/m/tagged.mp3", "", "");
  tagged.TagBpm = 128;
  tagged.TagKey = "8A";
  store.PutTrack(tagged);
  store.PutTrack(Track("/m/bare.mp3", "", ""));
  // A copy that carries the tag tempo of 128, so that the 127.9 found below can only come from the
  // analysis.
  CollectionTrack analysed = tagged;
  analysed.Path = "/m/analysed.mp3";
  store.PutTrack(analysed);
  TrackAnalysis analysis;
  analysis.Bpm = 127.9;
  store.WriteAnalysis("/m/analysed.mp3", analysis);

  const CollectionAnalysisSource source(store);
  const std::optional<TrackAnalysis> fromTags = source.Lookup("/m/tagged.mp3");
  ASSERT_TRUE(fromTags.has_value());
  EXPECT_TRUE(fromTags->FromTags);
  EXPECT_EQ(fromTags->Bpm, 128);
  // The tag text "8A" is turned into the same key that an analysis would give, A minor.
  EXPECT_EQ(fromTags->Key, (MusicalKey{9, true}));
  EXPECT_EQ(source.Lookup("/m/analysed.mp3")->Bpm, 127.9);
  EXPECT_FALSE(source.Lookup("/m/analysed.mp3")->FromTags);
  // The track is known, but it has neither an analysis nor a tag to fall back on, so the answer is
  // the same as for an unknown path.
  EXPECT_FALSE(source.Lookup("/m/bare.mp3").has_value());
  EXPECT_FALSE(source.Lookup("/m/unknown.mp3").has_value());
}

// A collection as version 1 wrote it: folders and tracks with their tags, nothing more.
void WriteVersion1(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // In SQLite a text never equals a blob, so the paths are cast to be stored as bytes. The schema
  // has no analysis table, and user_version marks it as version 1.
  const char* sql = R"sql(
    PRAGMA journal_mode = WAL;
    CREATE TABLE folders (id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE);
    CREATE TABLE tracks (id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE,
      size INTEGER NOT NULL, modified_ns INTEGER NOT NULL, format TEXT NOT NULL DEFAULT '',
      duration_ms INTEGER NOT NULL DEFAULT 0, artist TEXT NOT NULL DEFAULT '',
      title TEXT NOT NULL DEFAULT '', album TEXT NOT NULL DEFAULT '',
      genre TEXT NOT NULL DEFAULT '', comment TEXT NOT NULL DEFAULT '',
      year INTEGER NOT NULL DEFAULT 0, track_number INTEGER NOT NULL DEFAULT 0,
      tag_bpm REAL NOT NULL DEFAULT 0, tag_key TEXT NOT NULL DEFAULT '');
    INSERT INTO folders (path) VALUES (CAST('/m' AS BLOB));
    INSERT INTO tracks (path, size, modified_ns, format, duration_ms, artist, title, year, tag_bpm)
      VALUES (CAST('/m/a.mp3' AS BLOB), 10, 20, 'MP3', 1234, 'Zé Ramalho', 'Avôhai', 1976, 98);
    PRAGMA user_version = 1;
  )sql";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  // Closing the last connection moves what is in the write-ahead log into the main file, so the
  // store opened next finds a finished database.
  sqlite3_close(db);
}

TEST_F(CollectionStoreTest, BringsAVersion1CollectionForward) {
  // SQLite creates a missing file but not a missing folder, and here no store has been opened yet
  // that would have made it.
  std::filesystem::create_directories(scratch_.path() + "/data");
  WriteVersion1(database());
  CollectionStore store(database());
  EXPECT_TRUE(store.Notice().empty());
  EXPECT_EQ(store.Folders(), std::vector<std::string>{"/m"});
  const std::optional<CollectionTrack> track = store.Track("/m/a.mp3");
  ASSERT_TRUE(track.has_value());
  EXPECT_EQ(track->Artist, "Zé Ramalho");
  EXPECT_EQ(track->DurationMs, 1234);
  EXPECT_EQ(track->Year, 1976);
  // "ze" is found in the artist and "avo" in the title, both without their accents. The old track
  // was never put again, so bringing the file forward must have made it searchable.
  EXPECT_EQ(Paths(store.Query({"ze avo", CollectionColumn::Artist, false})),
            std::vector<std::string>{"/m/a.mp3"});
  // The old schema held no analyses, so the track it brought along is waiting for one.
  EXPECT_EQ(store.TracksToAnalyse(), std::vector<std::string>{"/m/a.mp3"});
  // An existing collection is past its first start: the music folder is not added to it.
  EXPECT_FALSE(store.AdoptFirstFolder(scratch_.path()));
  sqlite3_stmt* version = nullptr;
  sqlite3_prepare_v2(store.Connection(), "PRAGMA user_version", -1, &version, nullptr);
  sqlite3_step(version);
  // The new version number must be stored in the file, since that is what tells the next start not
  // to repeat the steps.
  EXPECT_EQ(sqlite3_column_int(version, 0), kCollectionSchemaVersion);
  sqlite3_finalize(version);
}

TEST_F(CollectionStoreTest, ADamagedFileIsMovedAsideAndANewCollectionMade) {
  {
    CollectionStore store(database());
    store.PutTrack(Track("/m/a.mp3", "", ""));
  }
  // Noise from offset 0 destroys the header, so the file no longer looks like a database. From
  // 4096 on, the header stays whole and the damage lies further in, where a look at the header
  // alone would miss it.
  const struct {
    const char* name;
    std::size_t offset;
  } damages[] = {{"header", 0}, {"pages", 4096}};
  for (const auto& damage : damages) {
    {
      // The bytes of the file overwritten with noise from `offset` on.
      std::fstream file(database(), std::ios::in | std::ios::out | std::ios::binary);
      // Opening for both reading and writing keeps the old contents, so the bytes before the
      // offset are left as they were.
      file.seekp(static_cast<std::streamoff>(damage.offset));
      const std::string noise(8192, '\x5a');
      file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    // SQLite reads newer pages from the log where it has them, so a log left behind could hide the
    // damage in the main file. Removing a file that does not exist is no error.
    std::filesystem::remove(database() + "-wal");
    std::filesystem::remove(database() + "-shm");
    CollectionStore store(database());
    EXPECT_NE(store.Notice().find("danificada"), std::string::npos) << damage.name;
    EXPECT_FALSE(store.ReadOnly());
    EXPECT_EQ(store.TrackCount(), 0) << damage.name;
    // Gives the new collection some contents, so the second round damages a file that has been in
    // use.
    store.PutTrack(Track("/m/a.mp3", "", ""));
  }
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.path() + "/data")) {
    const std::string name = entry.path().filename().string();
    if (name.find("collection-danificada-") == 0 && name.ends_with(".sqlite"))
      aside.push_back(name);
  }
  // One for each round. The second must not overwrite the first, even though the two are moved
  // aside within moments of each other.
  EXPECT_EQ(aside.size(), 2u);
}

TEST_F(CollectionStoreTest, ALockedCollectionOpensReadOnlyAfterAShortWait) {
  {
    // The collection and its track must exist before the lock is taken, because the second store
    // cannot create anything while it is held.
    CollectionStore first(database());
    first.PutTrack(Track("/m/a.mp3", "", ""));
  }
  CollectionStore holder(database());
  // Holds the write lock until the COMMIT below. In WAL mode others can still read meanwhile,
  // which is why the second store can count its one track.
  ASSERT_EQ(sqlite3_exec(holder.Connection(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  CollectionStore second(database(), 20);
  EXPECT_TRUE(second.ReadOnly());
  EXPECT_EQ(second.Notice(),
            "A coleção está em uso por outro programa e foi aberta somente para leitura.");
  EXPECT_EQ(second.TrackCount(), 1);
  // The scratch folder exists, so the refusal comes from the store's being read-only: adopting a
  // folder would have to write.
  EXPECT_FALSE(second.AdoptFirstFolder(scratch_.path()));
  sqlite3_exec(holder.Connection(), "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace turnova
