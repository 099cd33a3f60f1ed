#include "ui/controls/list_box.h"

#include <QMouseEvent>

namespace turnova {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
}

QString ListBox::Item(int index) const {
  const QListWidgetItem* found = item(index);
  return found ? found->text() : QString();
}

void ListBox::Add(const QString& text) {
  addItem(text);
  if (count() == 1)
    selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

void ListBox::Delete(int index) {
  if (index < 0 || index >= count()) return;
  delete takeItem(index);
}

void ListBox::Clear() { clear(); }

int ListBox::ItemIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (!selected.isEmpty()) return selected.first().row();
  return currentRow();
}

void ListBox::SetItemIndex(int index) {
  if (index < 0 || index >= count()) {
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

}  // namespace turnova
