/*
 * Wraps SQLite's C calls so that failures become SqliteError exceptions and handles are released
 * by destructors. A statement is prepared on construction, given its parameters, stepped, and read
 * column by column while a row is there; reset makes it ready for new parameters. A transaction
 * holds the database from construction until commit, or rolls back when destroyed first.
 */
#include "library/sqlite_statement.h"

namespace turnova {

void CheckSqlite(sqlite3* db, int code) {
  if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return;
  // The connection has the more detailed message; without one, only the code's general text is
  // available.
  const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw SqliteError(code, text);
}

void ExecuteSql(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    // The message is copied before it is freed, because the exception must outlive SQLite's
    // buffer.
    const std::string text = message != nullptr ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    throw SqliteError(code, text);
  }
}

// If preparing fails, the constructor throws and the destructor does not run; SQLite leaves the
// handle null then, so nothing leaks.
SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  CheckSqlite(
      db_, sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::bindBlob(int index, std::string_view bytes) {
  // A zero-length blob is still a blob, not NULL.
  CheckSqlite(db_, bytes.empty() ? sqlite3_bind_zeroblob(statement_, index, 0)
                                 : sqlite3_bind_blob64(statement_, index, bytes.data(),
                                                       bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so `text` need not outlive the call.
SqliteStatement& SqliteStatement::bindText(int index, std::string_view text) {
  CheckSqlite(db_, sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::bindInteger(int index, std::int64_t value) {
  CheckSqlite(db_, sqlite3_bind_int64(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bindReal(int index, double value) {
  CheckSqlite(db_, sqlite3_bind_double(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  CheckSqlite(db_, sqlite3_bind_null(statement_, index));
  return *this;
}

bool SqliteStatement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Resetting after a failure lets the statement be stepped again; CheckSqlite then throws.
  sqlite3_reset(statement_);
  CheckSqlite(db_, code);
  return false;
}

void SqliteStatement::run() {
  while (step()) {
  }
  reset();
}

// sqlite3_reset alone keeps the bound values, so they are cleared separately and every parameter
// must be bound again. Its result is ignored because it only repeats the last step's failure.
void SqliteStatement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::string SqliteStatement::bytes(int column) const { return std::string(view(column)); }

std::string_view SqliteStatement::view(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  // NULL and a zero-length blob both come out as an empty view; isNull tells them apart.
  return data != nullptr ? std::string_view(static_cast<const char*>(data), size)
                         : std::string_view();
}

std::int64_t SqliteStatement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

// Ask this before reading the column as another type, since SQLite leaves the type undefined after
// a conversion.
bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// IMMEDIATE takes the write lock now, so a busy database fails here and not at a later write.
SqliteTransaction::SqliteTransaction(sqlite3* db) : db_(db) { ExecuteSql(db_, "BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  // The result is ignored because a destructor must not throw.
  if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
  ExecuteSql(db_, "COMMIT");
  // Reached only when COMMIT succeeded; otherwise the destructor still rolls back.
  open_ = false;
}

}  // namespace turnova
