#pragma once

#include <cstdint>
#include <string>

#include "library/collection_store.h"

struct sqlite3;

namespace turnova {

// The text the search looks through for a track: its artist, title, album, genre and file name
// (without its extension), folded, one a line (so a search word never runs from one into the next).
std::string SearchText(const CollectionTrack& track);

// Writes the folded texts the sort uses (a track without a title sorts by its file name) and the
// track's row of the search index for the track whose row id is `id`.
void WriteFoldedTexts(sqlite3* db, std::int64_t id, const CollectionTrack& track);

}  // namespace turnova
