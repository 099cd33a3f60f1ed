#pragma once

#include <QFrame>
#include <QGroupBox>

#include "ui/controls/events.h"

namespace turnova {

enum class Bevel { None, Raised, Lowered };

// A container with an outer and an inner bevel and a caption drawn in its centre. OnClick runs
// only for clicks on the panel's own background, never for clicks on its child controls.
class Panel : public QFrame {
 public:
  explicit Panel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  void SetBevels(Bevel outer, Bevel inner);
  // A line of text of the panel's own, drawn left-aligned in its place under the controls, in
  // the panel's text colour; nothing when empty.
  QString Note() const { return note_; }
  void SetNote(const QString& note);
  void SetNotePlace(const QRect& place, const QFont& font);

  NotifyEvent OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  QString note_;
  QRect notePlace_;
  QFont noteFont_;
  Bevel outer_ = Bevel::Raised;
  Bevel inner_ = Bevel::None;
  bool pressedOnBackground_ = false;
};

// A framed group with a title.
class GroupBox : public QGroupBox {
 public:
  explicit GroupBox(const QString& title, QWidget* parent = nullptr);
};

}  // namespace turnova
