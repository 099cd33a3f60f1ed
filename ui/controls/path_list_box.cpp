/*
 * Keeps each path twice, as readable item text and as raw bytes under Qt::UserRole, from which
 * Path() answers.
 */
#include "ui/controls/path_list_box.h"

#include "library/name_text.h"

namespace turnova {

void PathListBox::AddPath(const std::string& path) {
  ListBox::Add(name_text(path));
  // Relies on Add having appended: the last item is taken for the new one.
  item(count() - 1)->setData(Qt::UserRole, QByteArray::fromStdString(path));
}

std::string PathListBox::Path(int index) const {
  const QListWidgetItem* found = item(index);
  return found ? found->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

}  // namespace turnova
