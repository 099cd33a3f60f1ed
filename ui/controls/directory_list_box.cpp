/*
 * Keeps a Qt list in step with a directory model, a row's number being its model index. Opening a
 * directory changes the model, and fill rebuilds the rows from it. Rebuilds and user moves both
 * end in highlighted, which notifies the file list and OnChange unless the directory is the one
 * last reported.
 */
#include "ui/controls/directory_list_box.h"

#include <QKeyEvent>
#include <QStyle>

#include "library/name_text.h"

namespace turnova {

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  connect(this, &QListWidget::currentRowChanged, this, [this] { highlighted(); });
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { SetDirectory(model_.Path(row(item))); });
}

void DirectoryListBox::SetDrive(const std::string& root) {
  model_.SetDrive(root);
  // Forgetting the last reported path makes fill notify again even if the directory is unchanged.
  shown_.clear();
  fill();
}

void DirectoryListBox::SetDirectory(const std::string& directory) {
  if (directory.empty()) return;
  model_.SetDirectory(directory);
  fill();
}

std::string DirectoryListBox::Directory() const {
  const int current = currentRow();
  return current < 0 ? model_.Directory() : model_.Path(current);
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Right && event->modifiers() == Qt::NoModifier)
    return SetDirectory(Directory());
  QListWidget::keyPressEvent(event);
}

void DirectoryListBox::fill() {
  // Clearing and refilling would emit currentRowChanged for half-built rows, so signals stay
  // blocked until the end and highlighted is then called once by hand.
  QSignalBlocker quiet(this);
  clear();
  const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  for (int index = 0; index < model_.Count(); ++index) {
    const std::string path = model_.Path(index);
    // The top row keeps its whole path, since "/" has nothing after its last slash; below it
    // "/home/music" shows as "music".
    const std::string name = index == 0 ? path : path.substr(path.rfind('/') + 1);
    const QString indent(model_.Level(index) * 2, QLatin1Char(' '));
    addItem(new QListWidgetItem(index <= model_.DirectoryIndex() ? open : closed,
                                indent + name_text(name)));
  }
  setCurrentRow(model_.DirectoryIndex());
  quiet.unblock();
  highlighted();
}

void DirectoryListBox::highlighted() {
  const std::string directory = Directory();
  if (directory == shown_) return;
  shown_ = directory;
  if (files_ != nullptr) files_->SetDirectory(directory);
  fire(OnChange, this);
}

}  // namespace turnova
