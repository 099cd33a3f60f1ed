#pragma once

#include <QAction>
#include <QMenu>

#include "ui/controls/events.h"

class QActionGroup;

namespace turnova {

// One item of a pop-up menu. A radio item belongs to its menu's one radio group: checking it
// unchecks the others.
class MenuItem : public QAction {
 public:
  explicit MenuItem(const QString& caption, QObject* parent = nullptr);

  int Tag = 0;
  NotifyEvent OnClick;
};

// A context menu; OnPopup runs as it opens, before it is shown.
class PopupMenu : public QMenu {
 public:
  explicit PopupMenu(QWidget* parent = nullptr);

  // Appends an item; the caption "-" makes a separator.
  MenuItem* Add(const QString& caption, const QString& name);
  MenuItem* AddRadio(const QString& caption, const QString& name);
  MenuItem* Item(int position) const;
  int Count() const { return static_cast<int>(actions().size()); }

  // Makes this menu the context menu of `control`.
  void AttachTo(QWidget& control);

  NotifyEvent OnPopup;

 private:
  QActionGroup* radioGroup_ = nullptr;
};

}  // namespace turnova
