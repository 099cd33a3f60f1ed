#pragma once

struct sqlite3;

namespace turnova {

// The collection's schema version, kept in the file's user_version.
// 1: folders and tracks with their tags.
// 2: the folded texts and the full-text index the search and the sort use, the folders' file
//    systems, the tracks' read failures and their analysis.
constexpr int kCollectionSchemaVersion = 2;

// Makes the current schema in an empty database, or brings a file of an older version forward,
// inside the caller's transaction. Returns the version the file had (0 for a new one); raises
// std::runtime_error for a file of a newer version than this program knows.
int UpgradeCollectionSchema(sqlite3* db);

}  // namespace turnova
