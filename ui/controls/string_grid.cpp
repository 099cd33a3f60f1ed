/*
 * Presents a Qt table as a grid whose row 0 is the header, so grid row n is table row n - 1.
 * Header texts live in hiddenHeader_ as well as in the header items, which lets them outlast a
 * change of column count. Requested widths are remembered apart from the actual ones, and
 * fitColumns works out the latter again after a change of width, header text, font or size. Mouse
 * handlers run after the table's own handling and get positions in grid coordinates.
 */
#include "ui/controls/string_grid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

namespace turnova {

StringGrid::StringGrid(QWidget* parent) : QTableWidget(parent) {
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Texts wider than their cell are cut at its edge, not shortened with an ellipsis.
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
  SetRowCount(2);
  connect(this, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int previousRow, int) {
            // Moving between cells of one row is not reported, nor is losing the current cell.
            if (row == previousRow || row < 0 || !OnSelectCell) return;
            bool canSelect = true;
            // Table row 0 is reported as grid row 1, since 0 means the header.
            OnSelectCell(this, std::max(column, 0), row + 1, canSelect);
          });
}

void StringGrid::SetColCount(int count) {
  setColumnCount(count);
  // All requested widths are forgotten here, so SetColWidth has to come after SetColCount.
  lastColumnWidth_ = -1;
  askedWidths_.assign(static_cast<std::size_t>(std::max(count, 0)), -1);
  // Cells falls back to hiddenHeader_ for new columns, so a header text set before its column
  // existed appears now.
  for (int column = 0; column < count; ++column)
    setHorizontalHeaderItem(column, new QTableWidgetItem(Cells(column, 0)));
}

// The header counts as a row: 5 gives four table rows, while 1 or less gives none.
void StringGrid::SetRowCount(int count) { setRowCount(std::max(count, 1) - 1); }

void StringGrid::SetColWidth(int column, int width) {
  if (column < 0 || column >= columnCount()) return;
  if (column == columnCount() - 1) {
    // For the last column the width is an upper limit, because it has to fit in what the others
    // leave.
    lastColumnWidth_ = width;
  } else {
    askedWidths_.resize(static_cast<std::size_t>(columnCount()), -1);
    askedWidths_[static_cast<std::size_t>(column)] = width;
  }
  fitColumns();
}

// Columns before the last get the requested width or what their header needs, if that is more. The
// last takes the remaining space up to its limit: with a viewport of 300, others totalling 200 and
// a limit of 150, it gets 100. If the others total 320, it gets 0.
void StringGrid::fitColumns() {
  const int last = columnCount() - 1;
  for (int column = 0; column < last && column < static_cast<int>(askedWidths_.size()); ++column) {
    const int asked = askedWidths_[static_cast<std::size_t>(column)];
    if (asked >= 0)
      setColumnWidth(column, std::max(asked, horizontalHeader()->sectionSizeHint(column)));
  }
  // A negative limit means none was requested; returning here also keeps the clamp's upper bound
  // from falling below 0.
  if (last < 0 || lastColumnWidth_ < 0) return;
  int others = 0;
  for (int column = 0; column < last; ++column) others += columnWidth(column);
  // Wider than the client area (inside the frame and the scroll bar), the columns would let a
  // change of the current row scroll the grid sideways and hide the start of the first column.
  setColumnWidth(last, std::clamp(viewport()->width() - others, 0, lastColumnWidth_));
}

void StringGrid::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  fitColumns();
}

void StringGrid::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  // A new font changes the space the header texts need.
  if (event->type() == QEvent::FontChange) fitColumns();
}

void StringGrid::SetDefaultRowHeight(int height) {
  // The minimum is lowered first, as it would otherwise hold up a smaller default height.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(height);
  horizontalHeader()->setFixedHeight(height);
}

QString StringGrid::Cells(int column, int row) const {
  if (column < 0 || row < 0) return {};
  if (row == 0) {
    if (column < columnCount() && horizontalHeaderItem(column) != nullptr)
      return horizontalHeaderItem(column)->text();
    return column < hiddenHeader_.size() ? hiddenHeader_[column] : QString();
  }
  if (column >= columnCount()) return {};
  const QTableWidgetItem* cell = item(row - 1, column);
  return cell ? cell->text() : QString();
}

void StringGrid::SetCell(int column, int row, const QString& text) {
  if (column < 0 || row < 0) return;
  if (row == 0) {
    while (hiddenHeader_.size() <= column) hiddenHeader_.append(QString());
    // Stored even when the column does not exist yet, for a later SetColCount.
    hiddenHeader_[column] = text;
    if (column < columnCount()) {
      setHorizontalHeaderItem(column, new QTableWidgetItem(text));
      fitColumns();
    }
    return;
  }
  // Row equal to rowCount() is the last valid one, because of the header's offset.
  if (column >= columnCount() || row > rowCount()) return;
  setItem(row - 1, column, new QTableWidgetItem(text));
}

void StringGrid::SetRow(int row) {
  // Keeps the current column, or takes the first when there is none; a change of row runs
  // OnSelectCell.
  if (row >= 1 && row <= rowCount()) setCurrentCell(row - 1, std::max(currentColumn(), 0));
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) fire(OnDblClick, this);
}

QPoint StringGrid::gridPosition(const QMouseEvent& event) const {
  // The viewport starts below the header, so a point at its top has a Y of at least the header's
  // height here.
  return viewport()->mapTo(this, event.position().toPoint());
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
  // The table handles the press first, so any change of row has been reported through OnSelectCell
  // before OnMouseDown runs.
  QTableWidget::mousePressEvent(event);
  const QPoint at = gridPosition(*event);
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
  QTableWidget::mouseMoveEvent(event);
  const QPoint at = gridPosition(*event);
  if (OnMouseMove) OnMouseMove(this, event->modifiers(), at.x(), at.y());
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
  QTableWidget::mouseReleaseEvent(event);
  const QPoint at = gridPosition(*event);
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
}

void StringGrid::focusOutEvent(QFocusEvent* event) {
  QTableWidget::focusOutEvent(event);
  fire(OnExit, this);
}

}  // namespace turnova
