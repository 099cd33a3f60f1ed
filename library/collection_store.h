#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/track_analysis.h"
#include "library/track_rows.h"

struct sqlite3;

namespace turnova {

class SqliteStatement;

// One track of the collection. Paths are the file system's bytes; texts are UTF-8; numbers are
// 0 and texts empty where nothing is known.
struct CollectionTrack {
  std::string Path;
  std::int64_t Size = 0;
  // The file's modification time, in nanoseconds since 1970.
  std::int64_t ModifiedNs = 0;
  // As the tags reader names it ("MP3", "FLAC", "Ogg Vorbis", "M4A AAC", ...), else by the
  // extension ("WAV", "AIFF", "FLAC", "OGG", "OPUS", "MP3", "M4A").
  std::string Format;
  std::int64_t DurationMs = 0;
  std::string Artist;
  std::string Title;
  std::string Album;
  std::string Genre;
  std::string Comment;
  int Year = 0;
  int TrackNumber = 0;
  // The BPM and initial-key tags as the file has them.
  double TagBpm = 0;
  std::string TagKey;
  // Why the file could not be read whole (it is kept with what could be read); empty otherwise.
  std::string ReadFailure;
  // The stored analysis, when the track has one.
  std::optional<TrackAnalysis> Analysis;
};

// The columns a query sorts by.
enum class CollectionColumn { File, Artist, Title, Album, Genre, Year, Duration, Bpm, Key, Format };

// The column named as `turnova-tool collection list --sort` takes it ("file", "artist",
// "title", "album", "genre", "year", "duration", "bpm", "key", "format"); none for another name.
std::optional<CollectionColumn> ParseCollectionColumn(const std::string& name);

struct CollectionQuery {
  // Rows whose artist, title, album, genre or file name hold this text, without regard to case
  // or accents ("jose" finds "José"); every row when empty.
  std::string Search;
  CollectionColumn SortBy = CollectionColumn::Artist;
  bool Descending = false;
};

// The collection: one SQLite database (WAL) of tracks keyed by their paths, the folders they are
// scanned from, and the analysis of each track. One object is one connection; use it from one
// thread at a time (a scan opens a connection of its own).
class CollectionStore {
 public:
  // $XDG_DATA_HOME/Sorvelo/Turnova/collection.sqlite (~/.local/share/... without XDG_DATA_HOME).
  static std::string DefaultPath();

  // Opens the database at `path`, creating it and its folder when missing, and brings an older
  // schema forward. A damaged file is moved aside next to it (its name then carries the date and
  // time) and a new collection is made in its place; a database another program holds locked is
  // waited for briefly, then opened read-only. Either way Notice() says so. Raises
  // std::runtime_error (a message for the user) when no collection can be opened at all.
  explicit CollectionStore(const std::string& path, std::uint32_t lockWaitMs = kLockWaitMs);
  // How long opening waits for a database another program has locked.
  static constexpr std::uint32_t kLockWaitMs = 2000;
  ~CollectionStore();
  CollectionStore(const CollectionStore&) = delete;
  CollectionStore& operator=(const CollectionStore&) = delete;

  const std::string& Path() const { return path_; }
  bool ReadOnly() const { return readOnly_; }
  // What the user is told about opening (the file moved aside, the read-only collection); empty
  // when it opened as it should.
  const std::string& Notice() const { return notice_; }

  // On the collection's first opening (no folder was ever stored) `musicFolder`, when it names
  // an existing folder, becomes its first folder. Returns whether it was added (never on a
  // read-only collection, which is left for its next opening).
  bool AdoptFirstFolder(const std::string& musicFolder);
  // The folders in the order they were added; a folder is stored as a plain absolute path.
  std::vector<std::string> Folders() const;
  // Adds a folder (made absolute and plain); nothing when it is there already.
  void AddFolder(const std::string& folder);
  // Removes a folder and the tracks found only under it.
  void RemoveFolder(const std::string& folder);

  std::int64_t TrackCount() const;
  std::optional<CollectionTrack> Track(const std::string& path) const;
  // The tracks the query finds, whole, in its order.
  std::vector<CollectionTrack> Query(const CollectionQuery& query) const;
  // The same tracks in the same order, as the collection's table shows them.
  TrackRows Rows(const CollectionQuery& query) const;

  // Stores one track's analysis (replacing any it had); false when the collection has no track
  // at `path` (it was removed meanwhile).
  bool WriteAnalysis(const std::string& path, const TrackAnalysis& analysis);
  // The tracks without an analysis, or with one from an analyser older than kAnalyserVersion, in
  // path order; at most `limit` of them when it is above 0.
  std::vector<std::string> TracksToAnalyse(std::size_t limit = 0) const;
  // How many tracks TracksToAnalyse would give without a limit.
  std::int64_t CountTracksToAnalyse() const;

  // What the scan writes. PutTrack adds or replaces the track at its path, with the folded texts
  // the search and the sort use, and returns true when the track is new; a changed file loses
  // its analysis, which was of other sound. RemoveTrack drops a track and its analysis.
  bool PutTrack(const CollectionTrack& track);
  void RemoveTrack(const std::string& path);
  // Hears the path, size and modification time of every track, in no particular order.
  struct FileStamp {
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
  };
  void VisitFileStamps(
      const std::function<void(std::string_view path, const FileStamp& stamp)>& visit) const;
  // A number that changes once another connection commits to the collection; this one's own
  // commits leave it as it is.
  std::int64_t CommitsByOthers() const;
  // The file system a folder was on when it was last scanned, or 0 when never.
  std::uint64_t FolderDevice(const std::string& folder) const;
  void SetFolderDevice(const std::string& folder, std::uint64_t device);

  // The connection, for the scan and the tests that look at the file itself.
  sqlite3* Connection() const { return db_; }

 private:
  // Every track's folded search text in memory, for searches the trigram index cannot answer
  // (words under three characters). Read again once any connection changed the tracks.
  struct SearchIndex {
    std::int64_t dataVersion = -1;
    std::string text;
    struct Row {
      std::int64_t id;
      std::size_t start;
      std::size_t size;
    };
    std::vector<Row> rows;
  };
  // Gives `read` each row the query's search finds, with its `columnCount` `columns` (in the
  // table's order when there is no search); returns the query's order of them, as their places
  // in the order they were read.
  std::vector<std::uint32_t> Select(const CollectionQuery& query, const char* columns,
                                    int columnCount,
                                    const std::function<void(const SqliteStatement&)>& read) const;
  std::vector<std::int64_t> SearchInMemory(const std::vector<std::string>& words) const;
  void ForgetSearchIndex() { search_.dataVersion = -1; }

  std::string path_;
  sqlite3* db_ = nullptr;
  mutable SearchIndex search_;
  bool readOnly_ = false;
  std::string notice_;
};

// The console's lookup of a track's tempo and key over the collection: the stored analysis, or
// else the file's BPM and key tags (FromTags true); nothing when neither is known.
class CollectionAnalysisSource : public TrackAnalysisSource {
 public:
  explicit CollectionAnalysisSource(const CollectionStore& store) : store_(store) {}
  std::optional<TrackAnalysis> Lookup(const std::string& path) const override;

 private:
  const CollectionStore& store_;
};

}  // namespace turnova
