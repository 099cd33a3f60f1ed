/*
 * Keeps the music collection in one SQLite file: folders, tracks, tags, analyses and the folded
 * texts a search looks through. Opening brings the schema forward, falls back to reading only when
 * the file is locked, and sets a damaged file aside to start a new one. The track table is read
 * through one routine that filters and sorts in SQL, hands each row to a reader and returns the
 * order apart, as positions. Writing or removing a track also drops the search texts held in
 * memory, which would otherwise go stale. All of this shares one connection, so a store serves one
 * thread at a time.
 */
#include "library/collection_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <numeric>
#include <stdexcept>

#include "library/collection_rows.h"
#include "library/collection_schema.h"
#include "library/directory_reading.h"
#include "library/folded_text.h"
#include "library/sqlite_statement.h"

namespace turnova {

namespace {

// The names ParseCollectionColumn accepts, built once at the first call. A new column needs an
// entry here and a case in OrderBy, which otherwise sorts it by path alone.
const std::map<std::string, CollectionColumn>& ColumnNames() {
  static const std::map<std::string, CollectionColumn> names = {
      {"file", CollectionColumn::File},         {"artist", CollectionColumn::Artist},
      {"title", CollectionColumn::Title},       {"album", CollectionColumn::Album},
      {"genre", CollectionColumn::Genre},       {"year", CollectionColumn::Year},
      {"duration", CollectionColumn::Duration}, {"bpm", CollectionColumn::Bpm},
      {"key", CollectionColumn::Key},           {"format", CollectionColumn::Format},
  };
  return names;
}

// The ORDER BY terms of a column, each followed by the direction; the path parts rows that tie
// on all the others.
std::string OrderBy(CollectionColumn column, bool descending) {
  const std::string dir = descending ? " DESC" : " ASC";
  const auto by = [&](const char* expression) { return expression + dir; };
  // Each term brings its own direction, since SQL applies DESC to a single term and not to the
  // whole list. Album ascending gives "t.album_fold ASC, t.track_number ASC, t.path ASC"; an empty
  // list leaves the path alone.
  const auto terms = [&](std::initializer_list<std::string> list) {
    std::string order;
    for (const std::string& term : list) order += term + ", ";
    return order + by("t.path");
  };
  switch (column) {
    case CollectionColumn::File:
      return terms({});
    case CollectionColumn::Artist:
      return terms({by("t.artist_fold"), by("t.album_fold"), by("t.track_number")});
    case CollectionColumn::Title:
      return terms({by("t.title_fold")});
    case CollectionColumn::Album:
      return terms({by("t.album_fold"), by("t.track_number")});
    case CollectionColumn::Genre:
      return terms({by("t.genre_fold"), by("t.artist_fold")});
    case CollectionColumn::Year:
      return terms({by("t.year"), by("t.artist_fold")});
    case CollectionColumn::Duration:
      return terms({by("t.duration_ms")});
    // The tempo of the analysis goes before the tag's; the tag's counts only for a track without
    // an analysis row.
    case CollectionColumn::Bpm:
      return terms({by("coalesce(a.bpm, t.tag_bpm)")});
    case CollectionColumn::Key:
      // Found keys first, by their number on the wheel, the minor key before the major one of
      // the same number; then the key tags.
      return terms({by("a.key_wheel IS NULL"), by("a.key_wheel"),
                    std::string("a.key_minor") + (descending ? " ASC" : " DESC"),
                    by("t.tag_key_fold")});
    case CollectionColumn::Format:
      return terms({by("t.format"), by("t.artist_fold")});
  }
  return terms({});
}

// A track's columns, the path first, then the track's analysis, when it has one (a.track_id).
constexpr char kTrackColumns[] =
    "t.path, t.size, t.modified_ns, t.format, t.duration_ms, t.artist, t.title, t.album, "
    "t.genre, t.comment, t.year, t.track_number, t.tag_bpm, t.tag_key, t.read_failure, "
    "a.track_id, a.bpm, a.first_beat_ms, a.variable_tempo, a.key_tonic, a.key_minor, a.lufs, "
    "a.peak_dbtp, a.start_ms, a.end_ms, a.analyser_version, a.from_tags, a.failure";
// Must match the list above: Select appends t.id and reads it at this index. The 28 columns take 0
// to 27, so the id is at 28.
constexpr int kTrackColumnCount = 28;
// What the table shows of a track, the path first.
constexpr char kRowColumns[] =
    "t.path, t.artist, t.title, t.album, t.genre, t.format, t.tag_key, t.duration_ms, t.year, "
    "t.tag_bpm, a.track_id, a.from_tags, a.bpm, a.key_tonic, a.key_minor";
constexpr int kRowColumnCount = 15;
// The left join keeps tracks without an analysis, with every a. column NULL. As track_id is the
// primary key of analysis, a track still gives exactly one row.
constexpr char kTracksWithAnalysis[] = " FROM tracks t LEFT JOIN analysis a ON a.track_id = t.id ";

// The indexes follow the order of kRowColumns; a column put in the middle of that list shifts all
// those after it here.
TrackRow ReadRow(const SqliteStatement& row) {
  TrackRow track;
  track.Path = row.view(0);
  track.Artist = row.view(1);
  track.Title = row.view(2);
  track.Album = row.view(3);
  track.Genre = row.view(4);
  track.Format = row.view(5);
  track.TagKey = row.view(6);
  track.DurationMs = row.integer(7);
  track.Year = static_cast<int>(row.integer(8));
  track.TagBpm = row.real(9);
  // Only a row that exists and was not taken from the tags fills the analysed values. Column 10 is
  // tested first because column 11 is NULL too when there is no analysis.
  if (!row.isNull(10) && row.integer(11) == 0) {
    track.AnalysedBpm = row.real(12);
    if (!row.isNull(13))
      track.AnalysedKey = MusicalKey{static_cast<int>(row.integer(13)), row.integer(14) != 0};
  }
  return track;
}

CollectionTrack ReadTrack(const SqliteStatement& row) {
  CollectionTrack track;
  track.Path = row.bytes(0);
  track.Size = row.integer(1);
  track.ModifiedNs = row.integer(2);
  track.Format = row.bytes(3);
  track.DurationMs = row.integer(4);
  track.Artist = row.bytes(5);
  track.Title = row.bytes(6);
  track.Album = row.bytes(7);
  track.Genre = row.bytes(8);
  track.Comment = row.bytes(9);
  track.Year = static_cast<int>(row.integer(10));
  track.TrackNumber = static_cast<int>(row.integer(11));
  track.TagBpm = row.real(12);
  track.TagKey = row.bytes(13);
  track.ReadFailure = row.bytes(14);
  // a.track_id is what tells a missing analysis from one with gaps: the key, the loudness and the
  // peak may be NULL in a row that exists.
  if (!row.isNull(15)) {
    TrackAnalysis analysis;
    analysis.Bpm = row.real(16);
    analysis.FirstBeatMs = row.real(17);
    analysis.VariableTempo = row.integer(18) != 0;
    if (!row.isNull(19))
      analysis.Key = MusicalKey{static_cast<int>(row.integer(19)), row.integer(20) != 0};
    if (!row.isNull(21)) analysis.Lufs = row.real(21);
    if (!row.isNull(22)) analysis.PeakDbtp = row.real(22);
    analysis.StartMs = row.real(23);
    analysis.EndMs = row.real(24);
    analysis.AnalyserVersion = static_cast<int>(row.integer(25));
    analysis.FromTags = row.integer(26) != 0;
    analysis.Failure = row.bytes(27);
    track.Analysis = analysis;
  }
  return track;
}

// A search word as a phrase of the full-text query language.
std::string Phrase(const std::string& word) {
  // Inside quotes, words such as AND or signs such as * lose their meaning in the query language.
  // A quote within the word is doubled, so ab"c becomes "ab""c".
  std::string phrase = "\"";
  for (const char c : word) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
  return phrase + "\"";
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The space added at the end closes the last word, and runs of blanks give no empty words. A
  // text of blanks alone gives an empty list, which Select takes as no search.
  for (const char c : text + " ") {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// Which error codes mean the file is not a database, or a damaged one.
bool IsDamage(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }
bool IsLock(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

// Puts the local time, to the second, between the stem and the extension. If that name is taken, a
// number from 2 on follows the time, so an earlier file set aside is not overwritten.
std::string DamagedName(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  const std::filesystem::path file(path);
  std::filesystem::path aside = file.parent_path() / (file.stem().string() + "-danificada-" +
                                                      stamp + file.extension().string());
  for (int n = 2; std::filesystem::exists(aside); ++n) {
    aside = file.parent_path() / (file.stem().string() + "-danificada-" + stamp + "-" +
                                  std::to_string(n) + file.extension().string());
  }
  return aside.string();
}

sqlite3* OpenConnection(const std::string& path, int flags, std::uint32_t lockWaitMs) {
  sqlite3* db = nullptr;
  // A connection serves one thread at a time, so SQLite need not lock it for every call (a
  // table of 100,000 rows makes millions of them).
  const int code = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite mostly hands out a connection even when opening fails: it carries the message and must
  // still be closed. The message is copied first, as closing frees it. Without a connection the
  // text comes from the code, and closing null does nothing.
  if (code != SQLITE_OK) {
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close(db);
    throw SqliteError(code, message);
  }
  sqlite3_extended_result_codes(db, 1);
  // A statement that meets another program's lock retries for this long before it fails as busy.
  sqlite3_busy_timeout(db, static_cast<int>(lockWaitMs));
  return db;
}

// Opens for writing and brings the schema up to date; raises SqliteError as SQLite failed.
sqlite3* OpenWritable(const std::string& path, std::uint32_t lockWaitMs) {
  sqlite3* db = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, lockWaitMs);
  try {
    // With a write-ahead log, readers go on while another connection writes. SQLite cannot change
    // the journal mode inside a transaction and ignores the foreign key switch there, so both come
    // before the transaction below.
    ExecuteSql(db, "PRAGMA journal_mode = WAL");
    // A commit is on the disk once it returns, so neither a kill nor a power cut takes it back.
    ExecuteSql(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
    SqliteTransaction transaction(db);
    UpgradeCollectionSchema(db);
    transaction.commit();
    // Damage in the pages is otherwise found only when a query reaches them.
    SqliteStatement check(db, "PRAGMA quick_check(1)");
    // The check gives one row, "ok" or the first problem found. Raising it as corruption sends the
    // constructor down the same path as a file SQLite refuses to read.
    if (check.step() && check.bytes(0) != "ok") throw SqliteError(SQLITE_CORRUPT, check.bytes(0));
  } catch (...) {
    // The statement and the transaction declared in the try block are already destroyed here,
    // before the connection they use is closed.
    sqlite3_close(db);
    throw;
  }
  return db;
}

}  // namespace

// The match is exact, capitals included; an unknown name gives no value rather than a default
// column.
std::optional<CollectionColumn> ParseCollectionColumn(const std::string& name) {
  const auto found = ColumnNames().find(name);
  if (found == ColumnNames().end()) return std::nullopt;
  return found->second;
}

std::string CollectionStore::DefaultPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::string base;
  // The XDG rules ask for an absolute path, so an unset, empty or relative value falls back to
  // .local/share under HOME.
  if (dataHome != nullptr && dataHome[0] == '/') {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.local/share";
  }
  return base + "/Sorvelo/Turnova/collection.sqlite";
}

// Ends in one of three ways: a writable collection, a read-only one when the file is locked, or a
// new one after a damaged file was moved away. The last two leave a notice. Other failures leave
// as exceptions, among them the plain runtime_error for a newer schema, which this catch does not
// take, so that file stays where it is.
CollectionStore::CollectionStore(const std::string& path, std::uint32_t lockWaitMs) : path_(path) {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A failure to make the folder is not reported here, because opening the file then fails and
  // says so.
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  try {
    db_ = OpenWritable(path, lockWaitMs);
    return;
  } catch (const SqliteError& error) {
    if (IsLock(error.code())) {
      // Skips the journal setting and the schema upgrade of OpenWritable, which write to the file.
      db_ = OpenConnection(path, SQLITE_OPEN_READONLY, lockWaitMs);
      readOnly_ = true;
      notice_ = "A coleção está em uso por outro programa e foi aberta somente para leitura.";
      return;
    }
    if (!IsDamage(error.code())) {
      throw std::runtime_error("Não foi possível abrir a coleção " + path + ":\r" + error.what());
    }
  }
  const std::string aside = DamagedName(path);
  // This rename raises on failure, so no new collection is begun while the damaged file still has
  // the name. The log goes along under the matching name because it can hold commits not yet in
  // the main file; it may not exist, hence the ignored error. The -shm file is only an index
  // SQLite rebuilds from the log.
  std::filesystem::rename(path, aside);
  std::filesystem::rename(path + "-wal", aside + "-wal", ignored);
  std::filesystem::remove(path + "-shm", ignored);
  notice_ =
      "A coleção estava danificada e foi guardada como " + aside + "; uma nova coleção foi criada.";
  db_ = OpenWritable(path, lockWaitMs);
}

CollectionStore::~CollectionStore() { sqlite3_close(db_); }

// The offer is made once in a collection's life: the mark is written even when the folder is
// empty, missing or not needed. Mark and folder share a transaction, so neither is stored without
// the other.
bool CollectionStore::AdoptFirstFolder(const std::string& musicFolder) {
  if (readOnly_) return false;
  SqliteStatement offered(db_, "SELECT 1 FROM meta WHERE name = 'first_folder_offered'");
  if (offered.step()) return false;
  SqliteTransaction transaction(db_);
  ExecuteSql(db_, "INSERT INTO meta VALUES ('first_folder_offered', '1')");
  std::error_code error;
  const bool adopt = !musicFolder.empty() && Folders().empty() &&
                     std::filesystem::is_directory(musicFolder, error);
  if (adopt) AddFolder(musicFolder);
  transaction.commit();
  return adopt;
}

std::vector<std::string> CollectionStore::Folders() const {
  SqliteStatement select(db_, "SELECT path FROM folders ORDER BY id");
  std::vector<std::string> folders;
  while (select.step()) folders.push_back(select.bytes(0));
  return folders;
}

// Goes through plain_directory as RemoveFolder does, so both look for the same bytes. A folder
// already there is ignored and keeps its row, with the device noted in it.
void CollectionStore::AddFolder(const std::string& folder) {
  SqliteStatement insert(db_, "INSERT OR IGNORE INTO folders (path) VALUES (?)");
  insert.bindBlob(1, plain_directory(folder)).run();
}

// Drops the folder and those of its tracks that no other folder covers. With /m and /m/rock in the
// collection, removing /m drops /m/b.mp3 and keeps /m/rock/a.mp3. The folder's row goes first, so
// that Folders() then returns the others alone.
void CollectionStore::RemoveFolder(const std::string& folder) {
  const std::string plain = plain_directory(folder);
  SqliteTransaction transaction(db_);
  SqliteStatement remove(db_, "DELETE FROM folders WHERE path = ?");
  remove.bindBlob(1, plain).run();
  const std::vector<std::string> others = Folders();
  // The slash after the root matters: /music must not cover /music2/a.mp3. The root "/" already
  // ends in its slash and covers everything, so it has a case of its own.
  const auto under = [](const std::string& path, const std::string& root) {
    return root == "/" || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                           path[root.size()] == '/');
  };
  // The paths are gathered first and removed afterwards, so that no row is deleted from the table
  // while the visit still reads it.
  std::vector<std::string> removed;
  VisitFileStamps([&](std::string_view path, const FileStamp&) {
    const std::string track(path);
    if (!under(track, plain)) return;
    if (std::none_of(others.begin(), others.end(),
                     [&](const std::string& other) { return under(track, other); }))
      removed.push_back(track);
  });
  for (const std::string& path : removed) RemoveTrack(path);
  transaction.commit();
}

std::int64_t CollectionStore::TrackCount() const {
  SqliteStatement count(db_, "SELECT count(*) FROM tracks");
  return count.step() ? count.integer(0) : 0;
}

std::optional<CollectionTrack> CollectionStore::Track(const std::string& path) const {
  SqliteStatement select(
      db_, std::string("SELECT ") + kTrackColumns + kTracksWithAnalysis + "WHERE t.path = ?");
  select.bindBlob(1, path);
  if (!select.step()) return std::nullopt;
  return ReadTrack(select);
}

// Finds the tracks whose folded text holds every word, by a plain search through all texts. They
// are loaded at the first call and kept until a commit elsewhere changes the data version or a
// write here forgets them. A negative version means it could not be read, and then they are loaded
// each time.
std::vector<std::int64_t> CollectionStore::SearchInMemory(
    const std::vector<std::string>& words) const {
  const std::int64_t dataVersion = CommitsByOthers();
  if (search_.dataVersion != dataVersion || dataVersion < 0) {
    search_.text.clear();
    search_.rows.clear();
    SqliteStatement select(db_, "SELECT rowid, folded FROM track_search");
    while (select.step()) {
      const std::string folded = select.bytes(1);
      // All texts lie end to end in one string, and a row notes where its own starts, before it is
      // appended: "abc" and "de" give 0 with 3 and 3 with 2. Cutting the view to the row keeps
      // "cd" from matching across the border.
      search_.rows.push_back({select.integer(0), search_.text.size(), folded.size()});
      search_.text += folded;
    }
    search_.dataVersion = dataVersion;
  }
  std::vector<std::int64_t> found;
  const std::string_view all(search_.text);
  for (const SearchIndex::Row& row : search_.rows) {
    const std::string_view text = all.substr(row.start, row.size);
    if (std::all_of(words.begin(), words.end(), [&](const std::string& word) {
          return text.find(word) != std::string_view::npos;
        }))
      found.push_back(row.id);
  }
  return found;
}

// Calls `read` once for each row, in the order of reading, and returns the sorted order as
// positions in that reading. Callers must store the rows as they come and then apply the order.
std::vector<std::uint32_t> CollectionStore::Select(
    const CollectionQuery& query, const char* columns, int columnCount,
    const std::function<void(const SqliteStatement&)>& read) const {
  // The search is folded because the texts it is compared with are stored folded.
  const std::vector<std::string> words = Words(FoldedText(query.Search));
  // The trigram index answers words of three characters or more; a shorter one is looked for in
  // the folded texts kept in memory.
  const bool shortWord = std::any_of(words.begin(), words.end(),
                                     [](const std::string& word) { return word.size() < 3; });
  std::string where;
  std::string parameter;
  if (shortWord) {
    // The ids travel as one JSON array, such as [3,7], so a single parameter serves however many
    // are found. None found gives [], which matches no track.
    std::string ids = "[";
    for (const std::int64_t id : SearchInMemory(words))
      ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
    parameter = ids + "]";
    where = "WHERE t.id IN (SELECT value FROM json_each(?)) ";
  } else if (!words.empty()) {
    // Every word must occur, in whatever order: two words dub and mix become "dub" AND "mix".
    for (const std::string& word : words)
      parameter += (parameter.empty() ? "" : " AND ") + Phrase(word);
    where = "WHERE t.id IN (SELECT rowid FROM track_search WHERE track_search MATCH ?) ";
  }
  const std::string orderBy = "ORDER BY " + OrderBy(query.SortBy, query.Descending);
  std::vector<std::uint32_t> order;
  if (!where.empty()) {
    // What a search finds is few enough rows to look each up in its order at once.
    SqliteStatement select(
        db_, std::string("SELECT ") + columns + kTracksWithAnalysis + where + orderBy);
    select.bindText(1, parameter);
    while (select.step()) {
      read(select);
      // These rows arrive already sorted, so the order is simply 0, 1, 2 and so on.
      order.push_back(static_cast<std::uint32_t>(order.size()));
    }
    return order;
  }
  // Both questions see the same tracks, whatever another connection commits meanwhile.
  const bool ownReading = sqlite3_get_autocommit(db_) != 0;
  // SQLite does not nest BEGIN, so inside a caller's transaction that one serves for both queries
  // and is left open.
  if (ownReading) ExecuteSql(db_, "BEGIN");
  try {
    // Every track: SQLite orders the ids alone (through an index where one fits), and the rows
    // themselves are read in the table's own order, which costs far less than looking each up
    // from the ordered ids.
    SqliteStatement ordered(db_, std::string("SELECT t.id") + kTracksWithAnalysis + orderBy);
    // The ORDER BY is needed for more than speed: `ids` must ascend for the binary search below.
    SqliteStatement rows(
        db_, std::string("SELECT ") + columns + ", t.id" + kTracksWithAnalysis + "ORDER BY t.id");
    std::vector<std::int64_t> ids;
    while (rows.step()) {
      read(rows);
      ids.push_back(rows.integer(columnCount));
    }
    order.reserve(ids.size());
    while (ordered.step()) {
      // Turns an id into its place in the reading. With ids 3, 5, 9 read and 9, 3, 5 as the sorted
      // order, the result is 2, 0, 1.
      const auto at = std::lower_bound(ids.begin(), ids.end(), ordered.integer(0));
      if (at != ids.end() && *at == ordered.integer(0))
        order.push_back(static_cast<std::uint32_t>(at - ids.begin()));
    }
    if (ownReading) ExecuteSql(db_, "COMMIT");
    return order;
  } catch (...) {
    // Called directly, with its result ignored, so a failing rollback cannot replace the exception
    // under way.
    if (ownReading) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<CollectionTrack> CollectionStore::Query(const CollectionQuery& query) const {
  std::vector<CollectionTrack> found;
  const std::vector<std::uint32_t> order =
      Select(query, kTrackColumns, kTrackColumnCount,
             [&](const SqliteStatement& row) { found.push_back(ReadTrack(row)); });
  // The tracks are put in order where they are, a swap each, without a second copy of them all:
  // `at` tells which track each place holds now, `place` where each track is now.
  std::vector<std::uint32_t> at(found.size());
  std::iota(at.begin(), at.end(), 0);
  std::vector<std::uint32_t> place = at;
  // With A, B, C read and the order 2, 0, 1: row 0 swaps A and C, giving C, B, A. Track 0 now lies
  // in place 2, so row 1 swaps places 1 and 2, giving C, A, B, and row 2 is already right. Places
  // before `row` are final and are not moved again.
  for (std::uint32_t row = 0; row < order.size(); ++row) {
    const std::uint32_t from = place[order[row]];
    std::swap(found[row], found[from]);
    place[at[row]] = from;
    at[from] = at[row];
    place[order[row]] = row;
    at[row] = order[row];
  }
  found.resize(order.size());
  return found;
}

TrackRows CollectionStore::Rows(const CollectionQuery& query) const {
  TrackRows rows;
  // Select runs to its end before Reorder is entered, so the rows are all added by the time they
  // are put in order.
  rows.Reorder(Select(query, kRowColumns, kRowColumnCount,
                      [&](const SqliteStatement& row) { rows.Add(ReadRow(row)); }));
  return rows;
}

// Adds the track or overwrites the one with the same path, and tells whether it was new. It opens
// no transaction, so a caller who wants its statements kept or lost together must hold one.
bool CollectionStore::PutTrack(const CollectionTrack& track) {
  SqliteStatement known(db_, "SELECT id FROM tracks WHERE path = ?");
  known.bindBlob(1, track.Path);
  const bool added = !known.step();
  SqliteStatement put(db_,
                      "INSERT INTO tracks (path, size, modified_ns, format, duration_ms, artist, "
                      "title, album, genre, comment, year, track_number, tag_bpm, tag_key, "
                      "read_failure) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                      "ON CONFLICT (path) DO UPDATE SET size = excluded.size, "
                      "modified_ns = excluded.modified_ns, format = excluded.format, "
                      "duration_ms = excluded.duration_ms, artist = excluded.artist, "
                      "title = excluded.title, album = excluded.album, genre = excluded.genre, "
                      "comment = excluded.comment, year = excluded.year, "
                      "track_number = excluded.track_number, tag_bpm = excluded.tag_bpm, "
                      "tag_key = excluded.tag_key, read_failure = excluded.read_failure "
                      "RETURNING id");
  put.bindBlob(1, track.Path)
      .bindInteger(2, track.Size)
      .bindInteger(3, track.ModifiedNs)
      .bindText(4, track.Format)
      .bindInteger(5, track.DurationMs)
      .bindText(6, track.Artist)
      .bindText(7, track.Title)
      .bindText(8, track.Album)
      .bindText(9, track.Genre)
      .bindText(10, track.Comment)
      .bindInteger(11, track.Year)
      .bindInteger(12, track.TrackNumber)
      .bindReal(13, track.TagBpm)
      .bindText(14, track.TagKey)
      .bindText(15, track.ReadFailure);
  put.step();
  // The id is the same as before for a known track, as the conflict updates the row in place. It
  // must be read before the reset, which ends the row and the statement.
  const std::int64_t id = put.integer(0);
  put.reset();
  if (!added) {
    // The old analysis was of the earlier content of the file; without it, TracksToAnalyse lists
    // the track again.
    SqliteStatement forget(db_, "DELETE FROM analysis WHERE track_id = ?");
    forget.bindInteger(1, id).run();
  }
  WriteFoldedTexts(db_, id, track);
  ForgetSearchIndex();
  return added;
}

// The search row is deleted by hand, while the analysis goes with the track through its foreign
// key. That cascade works only because OpenWritable turned foreign keys on. An unknown path
// changes nothing.
void CollectionStore::RemoveTrack(const std::string& path) {
  SqliteStatement select(db_, "SELECT id FROM tracks WHERE path = ?");
  select.bindBlob(1, path);
  if (!select.step()) return;
  const std::int64_t id = select.integer(0);
  SqliteStatement search(db_, "DELETE FROM track_search WHERE rowid = ?");
  search.bindInteger(1, id).run();
  SqliteStatement remove(db_, "DELETE FROM tracks WHERE id = ?");
  remove.bindInteger(1, id).run();
  ForgetSearchIndex();
}

// The path is meant for use during the call alone; a visitor that keeps it makes a copy, as
// RemoveFolder does. The rows come in no promised order.
void CollectionStore::VisitFileStamps(
    const std::function<void(std::string_view path, const FileStamp& stamp)>& visit) const {
  SqliteStatement select(db_, "SELECT path, size, modified_ns FROM tracks");
  while (select.step()) visit(select.view(0), FileStamp{select.integer(1), select.integer(2)});
}

// SQLite changes this number when another connection commits, but not for this connection's own
// writes. Those must call ForgetSearchIndex themselves.
std::int64_t CollectionStore::CommitsByOthers() const {
  SqliteStatement version(db_, "PRAGMA data_version");
  return version.step() ? version.integer(0) : -1;
}

// Gives 0 both for an unknown folder and for one whose device was never noted. The folder is
// compared as given, so pass it as Folders() returns it.
std::uint64_t CollectionStore::FolderDevice(const std::string& folder) const {
  SqliteStatement select(db_, "SELECT device FROM folders WHERE path = ?");
  select.bindBlob(1, folder);
  return select.step() ? static_cast<std::uint64_t>(select.integer(0)) : 0;
}

void CollectionStore::SetFolderDevice(const std::string& folder, std::uint64_t device) {
  SqliteStatement update(db_, "UPDATE folders SET device = ? WHERE path = ?");
  // SQLite's integers are signed, so a large device number may be stored as a negative one;
  // FolderDevice casts it back.
  update.bindInteger(1, static_cast<std::int64_t>(device)).bindBlob(2, folder).run();
}

bool CollectionStore::WriteAnalysis(const std::string& path, const TrackAnalysis& analysis) {
  SqliteStatement select(db_, "SELECT id FROM tracks WHERE path = ?");
  select.bindBlob(1, path);
  // The track may have been removed since its analysis began; there is then no row to attach to,
  // and false tells the caller so.
  if (!select.step()) return false;
  SqliteStatement write(db_,
                        "INSERT OR REPLACE INTO analysis (track_id, bpm, first_beat_ms, "
                        "variable_tempo, key_tonic, key_minor, key_wheel, lufs, peak_dbtp, "
                        "start_ms, end_ms, analyser_version, from_tags, failure) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  write.bindInteger(1, select.integer(0))
      .bindReal(2, analysis.Bpm)
      .bindReal(3, analysis.FirstBeatMs)
      .bindInteger(4, analysis.VariableTempo ? 1 : 0);
  // The wheel number follows from the key and is stored beside it so that SQL can sort by it. All
  // three columns are set or NULL together; ReadTrack looks at the tonic alone to decide whether
  // there is a key.
  if (analysis.Key) {
    write.bindInteger(5, analysis.Key->Tonic)
        .bindInteger(6, analysis.Key->Minor ? 1 : 0)
        .bindInteger(7, WheelNumber(*analysis.Key));
  } else {
    write.bindNull(5).bindNull(6).bindNull(7);
  }
  if (analysis.Lufs)
    write.bindReal(8, *analysis.Lufs);
  else
    write.bindNull(8);
  if (analysis.PeakDbtp)
    write.bindReal(9, *analysis.PeakDbtp);
  else
    write.bindNull(9);
  write.bindReal(10, analysis.StartMs)
      .bindReal(11, analysis.EndMs)
      .bindInteger(12, analysis.AnalyserVersion)
      .bindInteger(13, analysis.FromTags ? 1 : 0)
      .bindText(14, analysis.Failure)
      .run();
  return true;
}

// Lists tracks without an analysis or with one of an older analyser. A failed analysis of the
// current version counts as done, so it is not tried again and again. A limit of 0 means no limit.
std::vector<std::string> CollectionStore::TracksToAnalyse(std::size_t limit) const {
  std::string sql =
      "SELECT t.path FROM tracks t LEFT JOIN analysis a ON a.track_id = t.id "
      "WHERE a.track_id IS NULL OR a.analyser_version < ? ORDER BY t.path";
  if (limit > 0) sql += " LIMIT " + std::to_string(limit);
  SqliteStatement select(db_, sql);
  select.bindInteger(1, kAnalyserVersion);
  std::vector<std::string> paths;
  while (select.step()) paths.push_back(select.bytes(0));
  return paths;
}

// Its condition must stay the same as in TracksToAnalyse, or the count and the list part ways.
std::int64_t CollectionStore::CountTracksToAnalyse() const {
  SqliteStatement count(db_,
                        "SELECT COUNT(*) FROM tracks t LEFT JOIN analysis a ON a.track_id = t.id "
                        "WHERE a.track_id IS NULL OR a.analyser_version < ?");
  count.bindInteger(1, kAnalyserVersion);
  return count.step() ? count.integer(0) : 0;
}

// A stored analysis wins, even one that holds a failure. Without one, the tags serve if they give
// a tempo above 0 or a readable key; with a key alone, Bpm is passed on as the tag has it.
std::optional<TrackAnalysis> CollectionAnalysisSource::Lookup(const std::string& path) const {
  const std::optional<CollectionTrack> track = store_.Track(path);
  if (!track) return std::nullopt;
  if (track->Analysis) return track->Analysis;
  const std::optional<MusicalKey> key = ParseKeyText(track->TagKey);
  if (track->TagBpm <= 0 && !key) return std::nullopt;
  // Built for the caller and not written back, so the track still counts as one to analyse.
  TrackAnalysis fromTags;
  fromTags.Bpm = track->TagBpm;
  fromTags.Key = key;
  fromTags.FromTags = true;
  fromTags.AnalyserVersion = 0;
  return fromTags;
}

}  // namespace turnova
