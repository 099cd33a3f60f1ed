// The catalog made usable: the search as the user types, the full path as the grid's hint,
// and a catalog row dragged onto a deck list.

#include <QPalette>

#include "library/name_text.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/controls/look.h"

namespace turnova {
namespace {

// Letters a to z as capitals; every other character as it is.
QString capitalsAtoZ(QString text) {
  for (QChar& c : text)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return text;
}

}  // namespace

void Tform_mixer::Edit1Change(QObject*) {
  const QString wanted = Edit1->text().trimmed();
  if (wanted.isEmpty()) return;
  // Of several matches the last one stays current.
  int found = 0;
  for (int row = 1; row < StringGrid1->RowCount(); ++row) {
    if (capitalsAtoZ(StringGrid1->Cells(1, row).left(wanted.size())).trimmed() == wanted)
      found = row;
  }
  if (found > 0) StringGrid1->SetRow(found);
}

void Tform_mixer::Edit1Enter(QObject*) {
  set_field_colors(*Edit1, colors::kBlack, QPalette().color(QPalette::Base));
  Edit1->clear();
}

void Tform_mixer::Edit1Exit(QObject*) { set_field_colors(*Edit1, colors::kBlack, colors::kSilver); }

void Tform_mixer::StringGrid1SelectCell(QObject*, int, int ARow, bool&) {
  const QString number = StringGrid1->Cells(0, ARow).trimmed();
  if (number.isEmpty()) return;
  const int entry = number.toInt();
  if (entry < 1 || entry > kCatalogCapacity) return;
  StringGrid1->setToolTip(name_text(CatalogEntries[entry].Address));
}

void Tform_mixer::StringGrid1MouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int,
                                       int) {
  // Only the left button drags; the right one opens the grid's menu, which takes the release.
  if (Button == Qt::LeftButton && !StringGrid1->Cells(0, StringGrid1->Row()).trimmed().isEmpty())
    DragPending = true;
}

void Tform_mixer::StringGrid1MouseMove(QObject*, Qt::KeyboardModifiers, int X, int) {
  set_field_colors(*ListBox1, colors::kYellow,
                   DragPending && X < 0 ? colors::kBlue : colors::kBlack);
  set_field_colors(*ListBox2, colors::kYellow,
                   DragPending && X > StringGrid1->width() ? colors::kBlue : colors::kBlack);
}

void Tform_mixer::StringGrid1MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers Shift, int X,
                                     int Y) {
  set_field_colors(*ListBox1, colors::kYellow, colors::kBlack);
  set_field_colors(*ListBox2, colors::kYellow, colors::kBlack);
  // The drag ends with the release: a row released over a deck list drops there at once, and
  // nothing stays armed for a later pass of the pointer.
  if (DragPending) {
    const QPoint global = StringGrid1->mapToGlobal(QPoint(X, Y));
    if (const DeckRecord* deck = deckListAt(global)) {
      const QPoint at = deck->list->mapFromGlobal(global);
      (this->*(deck->number == 1 ? &Tform_mixer::ListBox1MouseMove
                                 : &Tform_mixer::ListBox2MouseMove))(deck->list, Shift, at.x(),
                                                                     at.y());
    }
  }
  DragPending = false;
}

void Tform_mixer::StringGrid1Exit(QObject*) { DragPending = false; }

void Tform_mixer::ListBox1MouseMove(QObject*, Qt::KeyboardModifiers, int, int) {
  if (DragPending) addStep(*deckA_, true);
}

void Tform_mixer::ListBox2MouseMove(QObject*, Qt::KeyboardModifiers, int, int) {
  if (DragPending) addStep(*deckB_, true);
}

}  // namespace turnova
