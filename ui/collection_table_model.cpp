/*
 * Feeds a table view with the rows a query returned. SetSearch and sort only change the stored
 * query and, once a first Reload has set loaded_, run it again through the row source, so matching
 * and ordering never happen here. ShowAnalysis patches rows already held without a new query. When
 * the view asks for a cell, data picks the analysed tempo or key over the file's tag, and marks a
 * tagged value in italics and in its tip.
 */
#include "ui/collection_table_model.h"

#include <QFont>
#include <QLocale>
#include <cmath>

#include "analysis/musical_key.h"
#include "library/name_text.h"
#include "ui/track_analysis_text.h"

namespace turnova {
namespace {

QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Indexed by the table's column number in sort, so the order here must follow the Column enum, as
// the header names in headerData must.
constexpr CollectionColumn kSortColumns[] = {
    CollectionColumn::Artist, CollectionColumn::Title, CollectionColumn::Album,
    CollectionColumn::Genre,  CollectionColumn::Year,  CollectionColumn::Duration,
    CollectionColumn::Bpm,    CollectionColumn::Key,   CollectionColumn::Format};

// The tempo the collection knows of a track: its analysis', else its BPM tag's (fromTag then).
double KnownBpm(const TrackRow& track, bool& fromTag) {
  if (track.AnalysedBpm > 0) {
    fromTag = false;
    return track.AnalysedBpm;
  }
  // With neither an analysis nor a tag this returns the tag's non-positive value and fromTag
  // false; BpmText then leaves the cell empty.
  fromTag = track.TagBpm > 0;
  return track.TagBpm;
}

// The key the collection knows of a track; a key tag the program cannot read is shown as the
// file has it.
QString KnownKey(const TrackRow& track, bool& fromTag) {
  if (track.AnalysedKey) {
    fromTag = false;
    return KeyText(*track.AnalysedKey);
  }
  fromTag = !track.TagKey.empty();
  // A tag that parses is rewritten in the same notation as an analysed key, so both kinds read
  // alike in the column.
  if (const std::optional<MusicalKey> key = ParseKeyText(track.TagKey)) return KeyText(*key);
  return utf8(track.TagKey);
}

}  // namespace

QString BpmText(double bpm) {
  // Written as a negated comparison so that a NaN also gives an empty text.
  if (!(bpm > 0)) return QString();
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(bpm, 'f', 1);
}

QString DurationText(std::int64_t ms) {
  if (ms <= 0) return QString();
  // Rounds to the nearest second before splitting: 187500 ms becomes 188 s and shows "3:08", and
  // 3599500 ms becomes 3600 s and shows "1:00:00".
  const std::int64_t seconds = (ms + 500) / 1000;
  const auto two = [](std::int64_t n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
  };
  if (seconds < 3600) return QStringLiteral("%1:%2").arg(seconds / 60).arg(two(seconds % 60));
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(two(seconds / 60 % 60))
      .arg(two(seconds % 60));
}

CollectionTableModel::CollectionTableModel(RowSource source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)) {}

void CollectionTableModel::Reload() {
  // The source is asked before the reset begins: if it throws, the old rows stay and the views are
  // not left in the middle of a reset.
  TrackRows rows = source_(query_);
  beginResetModel();
  rows_ = std::move(rows);
  loaded_ = true;
  endResetModel();
}

void CollectionTableModel::SetSearch(const QString& text) {
  const QByteArray wanted = text.trimmed().toUtf8();
  // Text that differs only in outer blanks leaves the query as it was and costs no new request.
  if (query_.Search == wanted.toStdString()) return;
  query_.Search = wanted.toStdString();
  if (loaded_) Reload();
}

void CollectionTableModel::sort(int column, Qt::SortOrder order) {
  // Qt passes -1 for "no sorting"; the last order is then kept.
  if (column < 0 || column >= ColumnCount) return;
  query_.SortBy = kSortColumns[column];
  query_.Descending = order == Qt::DescendingOrder;
  if (loaded_) Reload();
}

void CollectionTableModel::ShowAnalysis(const std::string& path, const TrackAnalysis& analysis) {
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (rows_[row].Path != path) continue;
    rows_.SetAnalysis(row, analysis);
    const int at = static_cast<int>(row);
    // Bpm and Key are neighbouring columns, so this range covers exactly the two cells. The row
    // keeps its place even when the table is sorted by tempo or key, until the next Reload.
    emit dataChanged(index(at, Bpm), index(at, Key));
  }
}

int CollectionTableModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CollectionTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollectionTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TrackRow& track = Track(index.row());
  // KnownBpm and KnownKey set this as a side effect. The conditions for tagged read it after the
  // call, relying on && running left to right.
  bool fromTag = false;
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case Artist:
        return utf8(track.Artist);
      case Title:
        // A track without a title tag goes by its file name.
        if (!track.Title.empty()) return utf8(track.Title);
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as
        // the name.
        return name_text(track.Path.substr(track.Path.rfind('/') + 1));
      case Album:
        return utf8(track.Album);
      case Genre:
        return utf8(track.Genre);
      case Year:
        return track.Year > 0 ? QString::number(track.Year) : QString();
      case Duration:
        return DurationText(track.DurationMs);
      case Bpm:
        return BpmText(KnownBpm(track, fromTag));
      case Key:
        return KnownKey(track, fromTag);
      case Format:
        return utf8(track.Format);
      default:
        return {};
    }
  }
  // A tempo or key read from the file's tag, not found by the analysis, is set in italics and
  // says so in its tip.
  const bool tagged = (index.column() == Bpm && KnownBpm(track, fromTag) > 0 && fromTag) ||
                      (index.column() == Key && !KnownKey(track, fromTag).isEmpty() && fromTag);
  if (role == Qt::FontRole && tagged) {
    QFont font;
    font.setItalic(true);
    return font;
  }
  if (role == Qt::ToolTipRole) {
    if (tagged) return QStringLiteral("Da etiqueta do arquivo");
    return name_text(track.Path);
  }
  if (role == Qt::TextAlignmentRole &&
      (index.column() == Year || index.column() == Duration || index.column() == Bpm))
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant CollectionTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kNames[] = {"Artista", "Título", "Álbum", "Gênero", "Ano",
                                       "Duração", "BPM",    "Tom",   "Formato"};
  if (section < 0 || section >= ColumnCount) return {};
  return QString::fromUtf8(kNames[section]);
}

}  // namespace turnova
