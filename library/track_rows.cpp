/*
 * Copies each added row's texts into the table's own store, and maps displayed positions to stored
 * rows through an optional order.
 */
#include "library/track_rows.h"

namespace turnova {

const TrackRow& TrackRows::Add(const TrackRow& row) {
  TrackRow kept = row;
  kept.Path = texts_.Copy(row.Path);
  kept.Title = texts_.Copy(row.Title);
  kept.Artist = texts_.Shared(row.Artist);
  kept.Album = texts_.Shared(row.Album);
  kept.Genre = texts_.Shared(row.Genre);
  kept.Format = texts_.Shared(row.Format);
  kept.TagKey = texts_.Shared(row.TagKey);
  return rows_.emplace_back(kept);
}

void TrackRows::Reorder(std::vector<std::uint32_t> positions) { order_ = std::move(positions); }

// `row` is a displayed position. A result taken from the tags clears both analysed values.
void TrackRows::SetAnalysis(std::size_t row, const TrackAnalysis& analysis) {
  rows_[At(row)].AnalysedBpm = analysis.FromTags ? 0 : analysis.Bpm;
  rows_[At(row)].AnalysedKey = analysis.FromTags ? std::nullopt : analysis.Key;
}

}  // namespace turnova
