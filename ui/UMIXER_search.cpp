// The catalog made usable: the search as the user types, the full path as the grid's hint,
// and a catalog row dragged onto a deck list.

#include <QPalette>

#include "ui/UMIXER.h"
#include "ui/controls/look.h"
#include "ui/library/name_text.h"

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

void Tform_mixer::StringGrid1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  if (!StringGrid1->Cells(0, StringGrid1->Row()).trimmed().isEmpty()) DragPending = true;
}

void Tform_mixer::StringGrid1MouseMove(QObject*, Qt::KeyboardModifiers, int X, int) {
  set_field_colors(*ListBox1, colors::kYellow,
                   DragPending && X < 0 ? colors::kBlue : colors::kBlack);
  set_field_colors(*ListBox2, colors::kYellow,
                   DragPending && X > StringGrid1->width() ? colors::kBlue : colors::kBlack);
}

void Tform_mixer::StringGrid1MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int) {
  if (X >= 0 && X <= StringGrid1->width()) DragPending = false;
  set_field_colors(*ListBox1, colors::kYellow, colors::kBlack);
  set_field_colors(*ListBox2, colors::kYellow, colors::kBlack);
}

void Tform_mixer::ListBox1MouseMove(QObject* Sender, Qt::KeyboardModifiers, int, int) {
  if (DragPending) addStep(deckListA(), Sender, true);
}

void Tform_mixer::ListBox2MouseMove(QObject* Sender, Qt::KeyboardModifiers, int, int) {
  if (DragPending) addStep(deckListB(), Sender, true);
}

}  // namespace turnova
