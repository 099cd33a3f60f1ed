#include "ui/controls/popup_menu.h"

#include <QAbstractScrollArea>
#include <QActionGroup>

namespace turnova {

MenuItem::MenuItem(const QString& caption, QObject* parent) : QAction(caption, parent) {
  // A separator is a bare line: a style draws any text it carries as a label beside the line.
  if (caption == QStringLiteral("-")) {
    setSeparator(true);
    setText(QString());
  }
  connect(this, &QAction::triggered, this, [this] { fire(OnClick, this); });
}

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent) {
  connect(this, &QMenu::aboutToShow, this, [this] { fire(OnPopup, this); });
}

MenuItem* PopupMenu::Add(const QString& caption, const QString& name) {
  auto* item = new MenuItem(caption, this);
  item->setObjectName(name);
  addAction(item);
  return item;
}

MenuItem* PopupMenu::AddRadio(const QString& caption, const QString& name) {
  if (radioGroup_ == nullptr) {
    radioGroup_ = new QActionGroup(this);
    radioGroup_->setExclusive(true);
  }
  MenuItem* item = Add(caption, name);
  item->setCheckable(true);
  radioGroup_->addAction(item);
  return item;
}

MenuItem* PopupMenu::Item(int position) const {
  const QList<QAction*> items = actions();
  if (position < 0 || position >= items.size()) return nullptr;
  return static_cast<MenuItem*>(items[position]);
}

void PopupMenu::AttachTo(QWidget& control) {
  control.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&control, &QWidget::customContextMenuRequested, this, [this, &control](const QPoint& at) {
    // A scrolling control reports the point in its viewport's coordinates.
    auto* area = qobject_cast<QAbstractScrollArea*>(&control);
    popup(area ? area->viewport()->mapToGlobal(at) : control.mapToGlobal(at));
  });
}

}  // namespace turnova
