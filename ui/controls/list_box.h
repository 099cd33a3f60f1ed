#pragma once

#include <QListWidget>
#include <cstddef>
#include <vector>

#include "ui/controls/events.h"
#include "ui/controls/mouse_events.h"

namespace turnova {

// A single-selection list of texts.
// Its current item (ItemIndex) is the selected item, or, when nothing is selected, the item
// that holds the focus caret; the first item added to an empty list gets the caret, so a
// freshly filled list has item 0 as its current item although nothing is highlighted.
class ListBox : public QListWidget {
 public:
  explicit ListBox(QWidget* parent = nullptr);

  int Count() const { return count(); }
  QString Item(int index) const;
  void Add(const QString& text);
  void Delete(int index);
  void Clear();
  // Puts the items from `first` on in `order`: item first + k becomes the one that was at
  // first + order[k]. `order` holds each of 0 to Count() - first - 1 once; the items before
  // `first`, the selection and the caret stay where they are.
  void Arrange(int first, const std::vector<std::size_t>& order);

  // -1 when the list is empty.
  int ItemIndex() const;
  // Selects the item (and puts the caret on it); -1 clears the selection.
  void SetItemIndex(int index);
  // Scrolls so that the item is the first one visible.
  void SetTopIndex(int index);

  // Runs when the user clicks an item or moves the selection with the keyboard.
  NotifyEvent OnClick;
  NotifyEvent OnDblClick;
  // Every move of the pointer over the list, with or without a button held.
  MouseMoveEvent OnMouseMove;
  // Local files dropped from another program; a list without this handler takes no drops.
  DropFilesEvent OnDropFiles;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace turnova
