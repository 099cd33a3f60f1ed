#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/musical_key.h"
#include "analysis/track_analysis.h"
#include "library/text_store.h"

namespace turnova {

// One track as the collection's table shows it. Its texts are views into the TrackRows that
// holds it; numbers are 0 and texts empty where nothing is known.
struct TrackRow {
  std::string_view Path;
  std::string_view Artist;
  std::string_view Title;
  std::string_view Album;
  std::string_view Genre;
  std::string_view Format;
  // The initial-key tag as the file has it.
  std::string_view TagKey;
  std::int64_t DurationMs = 0;
  int Year = 0;
  double TagBpm = 0;
  // What the analysis found by listening; a result copied from the tags is not one.
  double AnalysedBpm = 0;
  std::optional<MusicalKey> AnalysedKey;
};

// The rows of the collection's table. Each row's texts are copied in as it is added, the texts
// that repeat from track to track (artist, album, genre, format, key) once for all the rows, so
// that 100,000 rows cost a few large blocks rather than an allocation per text.
class TrackRows {
 public:
  TrackRows() = default;
  TrackRows(TrackRows&&) = default;
  TrackRows& operator=(TrackRows&&) = default;

  void Reserve(std::size_t rows) { rows_.reserve(rows); }
  // Adds a row (its texts may be anywhere, they are copied) and gives it as kept.
  const TrackRow& Add(const TrackRow& row);
  // The rows in the order of `positions`, each the position of a row as it was added.
  void Reorder(std::vector<std::uint32_t> positions);
  // Shows `analysis` in the row at `row`.
  void SetAnalysis(std::size_t row, const TrackAnalysis& analysis);

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const TrackRow& operator[](std::size_t row) const { return rows_[At(row)]; }

 private:
  std::size_t At(std::size_t row) const { return order_.empty() ? row : order_[row]; }

  // In the order they were added; order_, when there is one, gives their order as rows.
  std::vector<TrackRow> rows_;
  std::vector<std::uint32_t> order_;
  TextStore texts_;
};

}  // namespace turnova
