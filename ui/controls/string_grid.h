#pragma once

#include <QTableWidget>
#include <vector>

#include "ui/controls/events.h"
#include "ui/controls/mouse_events.h"

namespace turnova {

// A grid of texts addressed as Cells(column, row). Row 0 is the fixed header row: it stays in
// place while the other rows scroll. Header texts beyond the columns are kept, never shown.
// The columns always fit the client width: the last one is cut to what the others leave, so the
// grid never scrolls sideways. The other columns are never narrower than their header's text in
// the header's font, whatever font the desktop gives it.
class StringGrid : public QTableWidget {
 public:
  explicit StringGrid(QWidget* parent = nullptr);

  int ColCount() const { return columnCount(); }
  void SetColCount(int count);
  // Counting the header row.
  int RowCount() const { return rowCount() + 1; }
  void SetRowCount(int count);
  // The last column is given at most the width the others leave in the client area; another
  // column at least the width of its header's text.
  void SetColWidth(int column, int width);
  void SetDefaultRowHeight(int height);

  QString Cells(int column, int row) const;
  void SetCell(int column, int row, const QString& text);

  // The current row, counting the header row as 0; 1 is the first row below it.
  int Row() const { return currentRow() + 1; }
  void SetRow(int row);

  NotifyEvent OnDblClick;
  // Runs after every change of the current row (clicks, keys, rows set from code).
  SelectCellEvent OnSelectCell;
  // While a button is held the grid keeps the pointer, so its moves arrive from anywhere.
  MouseEvent OnMouseDown;
  MouseMoveEvent OnMouseMove;
  MouseEvent OnMouseUp;
  // The grid lost the keyboard focus (to another control, another window, or a menu opening).
  NotifyEvent OnExit;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The event's position in the grid's own coordinates.
  QPoint gridPosition(const QMouseEvent& event) const;

  // Gives each column the width asked for: at least its header's text for the others, and the
  // last one cut to what the client area leaves it.
  void fitColumns();

  QStringList hiddenHeader_;
  // The widths asked for the columns but the last; -1 until one is.
  std::vector<int> askedWidths_;
  // The width asked for the last column; -1 until one is.
  int lastColumnWidth_ = -1;
};

}  // namespace turnova
