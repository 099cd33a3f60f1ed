#pragma once

#include <QTableWidget>

#include "ui/controls/events.h"

namespace turnova {

// A grid of texts addressed as Cells(column, row). Row 0 is the fixed header row: it stays in
// place while the other rows scroll. Header texts beyond the columns are kept, never shown.
class StringGrid : public QTableWidget {
 public:
  explicit StringGrid(QWidget* parent = nullptr);

  int ColCount() const { return columnCount(); }
  void SetColCount(int count);
  // Counting the header row.
  int RowCount() const { return rowCount() + 1; }
  void SetRowCount(int count);
  void SetColWidth(int column, int width) { setColumnWidth(column, width); }
  void SetDefaultRowHeight(int height);

  QString Cells(int column, int row) const;
  void SetCell(int column, int row, const QString& text);

  // The current row, counting the header row as 0; 1 is the first row below it.
  int Row() const { return currentRow() + 1; }
  void SetRow(int row);

  NotifyEvent OnDblClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QStringList hiddenHeader_;
};

}  // namespace turnova
