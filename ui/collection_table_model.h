#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include "library/collection_store.h"
#include "library/track_rows.h"

namespace turnova {

// The collection's tracks as a table: Artista, Título, Álbum, Gênero, Ano, Duração, BPM, Tom and
// Formato. The rows are what the query answers, in its order; searching and sorting ask the
// collection again, which does the matching and the ordering.
class CollectionTableModel : public QAbstractTableModel {
 public:
  enum Column { Artist, Title, Album, Genre, Year, Duration, Bpm, Key, Format, ColumnCount };
  // Where the rows come from: the collection's answer to a query.
  using RowSource = std::function<TrackRows(const CollectionQuery&)>;

  explicit CollectionTableModel(RowSource source, QObject* parent = nullptr);

  // Asks the collection with the query as it stands (at first, after a scan, a folder removed).
  void Reload();
  // Only the rows whose artist, title, album, genre or file name hold `text`.
  void SetSearch(const QString& text);
  const CollectionQuery& Query() const { return query_; }

  // A track's analysis, stored since the rows were asked for, shown in its row.
  void ShowAnalysis(const std::string& path, const TrackAnalysis& analysis);

  const TrackRow& Track(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // A click on a column's header: the collection answers in that column's order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  RowSource source_;
  CollectionQuery query_;
  TrackRows rows_;
  // Nothing is asked of the collection before the first Reload: the window sets its order and
  // search first, and then asks once.
  bool loaded_ = false;
};

// A tempo as the table shows it: one decimal, a comma before it ("128,0"); empty when unknown.
QString BpmText(double bpm);
// A duration as minutes and seconds ("3:07"), with hours before them from an hour on.
QString DurationText(std::int64_t ms);

}  // namespace turnova
