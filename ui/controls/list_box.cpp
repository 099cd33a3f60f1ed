/*
 * Adapts Qt's list widget to index-based calls and handler members. Input goes to the base class
 * first, so a handler sees the selection and caret already updated. Changes made from code run no
 * OnClick, as only the key and mouse overrides fire it. Drops bypass the base class: each drag
 * step is checked for local files and for a connected OnDropFiles.
 */
#include "ui/controls/list_box.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <stdexcept>

namespace turnova {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  // Moves arrive without a button held too.
  viewport()->setMouseTracking(true);
  setAcceptDrops(true);
}

QString ListBox::Item(int index) const {
  const QListWidgetItem* found = item(index);
  return found ? found->text() : QString();
}

void ListBox::Add(const QString& text) {
  addItem(text);
  // NoUpdate moves the caret without selecting, so ItemIndex gives 0 while no item is highlighted.
  if (count() == 1)
    selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

void ListBox::Delete(int index) {
  if (index < 0 || index >= count()) return;
  delete takeItem(index);
}

void ListBox::Clear() { clear(); }

// Checks everything before touching the list, so a bad order throws with the items unchanged. With
// items A, B, C, D, first 1 and order {2, 0, 1}, B, C and D are taken out and D, B, C appended,
// giving A, D, B, C.
void ListBox::Arrange(int first, const std::vector<std::size_t>& order) {
  std::vector<bool> seen(order.size());
  for (std::size_t k : order) {
    if (k >= seen.size() || seen[k]) throw std::invalid_argument("not an order of the items");
    seen[k] = true;
  }
  // A `first` beyond the end makes the difference negative, which the cast turns into a huge
  // number that is refused as well.
  if (first < 0 || static_cast<std::size_t>(count() - first) != order.size())
    throw std::invalid_argument("not an order of the items");
  std::vector<QListWidgetItem*> taken(order.size());
  // Taking from the back keeps the lower indexes valid; the list owns none of these items until
  // addItem returns them.
  for (std::size_t k = order.size(); k-- > 0;) taken[k] = takeItem(first + static_cast<int>(k));
  for (std::size_t k : order) addItem(taken[k]);
}

int ListBox::ItemIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (!selected.isEmpty()) return selected.first().row();
  return currentRow();
}

void ListBox::SetItemIndex(int index) {
  if (index < 0 || index >= count()) {
    // The caret stays, so ItemIndex then reports the caret's row rather than -1.
    clearSelection();
    return;
  }
  setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void ListBox::SetTopIndex(int index) {
  if (QListWidgetItem* found = item(index)) scrollToItem(found, QAbstractItemView::PositionAtTop);
}

void ListBox::keyPressEvent(QKeyEvent* event) {
  const int before = currentRow();
  QListWidget::keyPressEvent(event);
  // A key that leaves the caret on its row, such as Up on the first item, runs nothing.
  if (currentRow() != before) fire(OnClick, this);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) != nullptr)
    fire(OnClick, this);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) fire(OnDblClick, this);
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
  QListWidget::mouseMoveEvent(event);
  // Qt reports the pointer relative to the viewport; handlers expect the control's own
  // coordinates, frame included.
  const QPoint at = viewport()->mapTo(this, event->position().toPoint());
  if (OnMouseMove) OnMouseMove(this, event->modifiers(), at.x(), at.y());
}

namespace {

// The local files of a drop. An address carries a file's name percent-encoded byte for byte;
// decoding it ourselves keeps names that are not UTF-8 as they are.
std::vector<std::string> localFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // Addresses that are not local files are skipped; an empty result makes the drag handlers
    // refuse the drop.
    if (url.isLocalFile())
      paths.push_back(
          QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  }
  return paths;
}

}  // namespace

void ListBox::dragEnterEvent(QDragEnterEvent* event) {
  if (OnDropFiles && !localFiles(event->mimeData()).empty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void ListBox::dragMoveEvent(QDragMoveEvent* event) {
  if (OnDropFiles && !localFiles(event->mimeData()).empty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void ListBox::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = localFiles(event->mimeData());
  if (!OnDropFiles || paths.empty()) return event->ignore();
  event->acceptProposedAction();
  OnDropFiles(this, paths);
}

}  // namespace turnova
