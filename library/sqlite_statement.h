#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace turnova {

// A failure of SQLite, with its result code (SQLITE_FULL, SQLITE_CORRUPT, ...) kept so callers
// can tell a full disk or a damaged file from other failures.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  // The primary result code (the extended code's lowest byte).
  int code() const { return code_ & 0xff; }

 private:
  int code_;
};

// Raises SqliteError for `code` unless it is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
void CheckSqlite(sqlite3* db, int code);
// Runs statements that return no rows.
void ExecuteSql(sqlite3* db, const char* sql);

// One prepared statement; parameters are numbered from 1, columns from 0.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& bindBlob(int index, std::string_view bytes);
  SqliteStatement& bindText(int index, std::string_view text);
  SqliteStatement& bindInteger(int index, std::int64_t value);
  SqliteStatement& bindReal(int index, double value);
  SqliteStatement& bindNull(int index);

  // Steps once: true while a row is there.
  bool step();
  // Runs a statement that returns no rows, then makes it ready to run again.
  void run();
  void reset();

  std::string bytes(int column) const;
  // The same bytes where SQLite holds them, until the next step or reset.
  std::string_view view(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// A transaction that rolls back unless committed.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(sqlite3* db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  sqlite3* db_;
  bool open_ = true;
};

}  // namespace turnova
