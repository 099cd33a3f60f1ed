#pragma once

// Helpers shared by the layout builders of the main window (UMIXER_layout_*.cpp).

#include <QRect>
#include <QString>

#include "ui/controls/label.h"
#include "ui/controls/look.h"
#include "ui/controls/panel.h"
#include "ui/controls/popup_menu.h"

namespace turnova {

// A field of the window together with its name.
template <class T>
struct Named {
  T*& field;
  const char* name;
};

template <class T>
Named<T> named(T*& field, const char* name) {
  return {field, name};
}

// Names a window field after itself: NAMED(TrackBar18) is named(TrackBar18, "TrackBar18").
#define NAMED(field) named(field, #field)

// Puts `widget` into `parent` at `geometry`, names it and stores it in its field.
template <class T>
T* place(Named<T> slot, T* widget, QWidget* parent, const QRect& geometry) {
  widget->setParent(parent);
  widget->setObjectName(QString::fromLatin1(slot.name));
  widget->setGeometry(geometry);
  slot.field = widget;
  return widget;
}

// Creates a context menu owned by `owner`, named and stored in its field.
inline PopupMenu* make_menu(Named<PopupMenu> slot, QWidget* owner) {
  auto* menu = new PopupMenu(owner);
  menu->setObjectName(QString::fromLatin1(slot.name));
  slot.field = menu;
  return menu;
}

// Appends an item to a menu and stores it in its field.
inline MenuItem* add_item(Named<MenuItem> slot, PopupMenu* menu, const QString& caption) {
  slot.field = menu->Add(caption, QString::fromLatin1(slot.name));
  return slot.field;
}

// Gives a control its hint (tooltip).
inline void hint(QWidget* control, const QString& text) { control->setToolTip(text); }

// A caption that is only read, never addressed: the texts before fields and displays.
inline Label* caption(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* label = new Label(text, parent);
  label->setGeometry(geometry);
  return label;
}

// A group box that only frames other controls.
inline GroupBox* frame(QWidget* parent, const QString& title, const QRect& geometry) {
  auto* box = new GroupBox(title, parent);
  box->setGeometry(geometry);
  return box;
}

}  // namespace turnova
