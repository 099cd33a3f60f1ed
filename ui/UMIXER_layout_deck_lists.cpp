// The two deck lists with their counters, buttons and context menus.

#include "ui/UMIXER.h"
#include "ui/UMIXER_layout.h"

namespace turnova {
namespace {

// Describes one deck list so that a single routine can build both. buildDeckLists fills a DeckList
// with references to the window's fields, and buildList creates the controls and stores them
// through those references. The values are matched by position, so their order must follow the
// members here; two swapped buttons would still compile. The sort items are added to PopupMenu5
// and PopupMenu6 after both calls, because those fields are set inside buildList.
struct DeckList {
  Named<Panel> panel;
  QRect place;
  Named<Panel> counter;
  QRect counterPlace;
  Named<ListBox> names;
  Named<PathListBox> paths;
  Named<BitBtn> add;
  const char* addCaption;
  Named<BitBtn> removeCurrent, removeAll, open, save;
  Named<PopupMenu> menu;
  Named<MenuItem> play, pause, stop, separator, remove, cue;
};

// The description is const, yet the window's fields can still be set through it: const protects
// the Named slot, not the pointer it refers to.
void buildList(Tform_mixer& form, const DeckList& deck) {
  Panel* panel = place(deck.panel, new Panel, &form, deck.place);
  set_background(*panel, colors::kDeck);

  ListBox* names = place(deck.names, new ListBox, panel, {4, 4, 226, 178});
  names->setFont(sans_font(11));
  set_field_colors(*names, colors::kYellow, colors::kBlack);
  // The paths list is never shown; it keeps each song's full path beside its name.
  PathListBox* paths = place(deck.paths, new PathListBox, panel, {});
  paths->hide();

  BitBtn* add = place(deck.add, new BitBtn(QString::fromUtf8(deck.addCaption), Glyph::Add), panel,
                      {4, 186, 84, 25});
  // The add button starts disabled, while the four tool buttons below are left enabled.
  add->setEnabled(false);
  hint(add, QStringLiteral("Adiciona música ao canal"));
  struct Tool {
    Named<BitBtn> button;
    Glyph glyph;
    const char* hint;
    int x;
  };
  // The buttons form two pairs with gaps of 2 inside a pair and 6 between them: 92 + 32 = 124,
  // then 126; 126 + 32 = 158, then 164. The last ends at 198 + 32 = 230, level with the list's
  // right edge.
  for (const Tool& t :
       {Tool{deck.removeCurrent, Glyph::Remove, "Exclui a música selecionada", 92},
        Tool{deck.removeAll, Glyph::RemoveAll, "Exclui Todas músicas do canal", 126},
        Tool{deck.open, Glyph::Open, "Abre nova Seleção", 164},
        Tool{deck.save, Glyph::Save, "Salva seleção", 198}}) {
    BitBtn* button = place(t.button, new BitBtn(QString(), t.glyph), panel, {t.x, 186, 32, 25});
    hint(button, QString::fromUtf8(t.hint));
  }

  PopupMenu* menu = make_menu(deck.menu, names);
  add_item(deck.play, menu, QStringLiteral("Play"));
  add_item(deck.pause, menu, QStringLiteral("Pause"));
  add_item(deck.stop, menu, QStringLiteral("Stop"));
  add_item(deck.separator, menu, QStringLiteral("-"));
  // add_item has stored the new item by the time it returns, which is why the next two lines can
  // reach it through deck.remove.field.
  add_item(deck.remove, menu, QStringLiteral("Exclur"))->setShortcut(QKeySequence::Delete);
  // Both lists use Delete. A shortcut valid for the whole window would be ambiguous between them,
  // so each one works only while its own list has the focus. That in turn requires adding the
  // action to the list itself, as the next line does; being in the menu is not enough.
  deck.remove.field->setShortcutContext(Qt::WidgetShortcut);
  names->addAction(deck.remove.field);
  add_item(deck.cue, menu, QStringLiteral("Pré-escuta"))->setCheckable(true);
  menu->AttachTo(*names);

  // The counter is a child of the form, not of the list's panel, so counterPlace is in form
  // coordinates. Moving a deck list therefore means changing both rectangles: the panel ends at 2
  // + 215 = 217 and the counter starts at 218.
  Panel* counter = place(deck.counter, new Panel, &form, deck.counterPlace);
  counter->SetCaption(QStringLiteral("000000 Músicas"));
  counter->SetBevels(Bevel::Lowered, Bevel::None);
  counter->setFont(sans_font(13, true));
  set_background(*counter, colors::kBlack);
  set_text_color(*counter, colors::kYellow);
  hint(counter, QStringLiteral("Total de Músicas por Canal"));
}

}  // namespace

void Tform_mixer::buildDeckLists() {
  buildList(*this, DeckList{NAMED(Panel15),
                            {1, 2, 234, 215},
                            NAMED(Panel12),
                            {2, 218, 234, 25},
                            NAMED(ListBox1),
                            NAMED(ListBox3),
                            NAMED(BitBtn14),
                            "Canal &A",
                            NAMED(BitBtn18),
                            NAMED(BitBtn17),
                            NAMED(BitBtn1),
                            NAMED(BitBtn10),
                            NAMED(PopupMenu5),
                            NAMED(Play1),
                            NAMED(Pause1),
                            NAMED(Stop1),
                            NAMED(N1),
                            NAMED(Exclur1),
                            NAMED(PreEscutaA)});
  // The second list starts at 552, just right of the catalog panel, which ends at 238 + 312 = 550.
  buildList(*this, DeckList{NAMED(Panel16),
                            {552, 2, 234, 215},
                            NAMED(Panel14),
                            {552, 218, 234, 25},
                            NAMED(ListBox2),
                            NAMED(ListBox4),
                            NAMED(BitBtn15),
                            "Canal &B",
                            NAMED(BitBtn20),
                            NAMED(BitBtn19),
                            NAMED(BitBtn12),
                            NAMED(BitBtn16),
                            NAMED(PopupMenu6),
                            NAMED(MenuItem1),
                            NAMED(MenuItem2),
                            NAMED(MenuItem3),
                            NAMED(MenuItem4),
                            NAMED(MenuItem5),
                            NAMED(PreEscutaB)});
  // Last in each list's menu.
  add_item(NAMED(OrdenarTomA), PopupMenu5, QStringLiteral("Ordenar por tom e BPM"));
  add_item(NAMED(OrdenarTomB), PopupMenu6, QStringLiteral("Ordenar por tom e BPM"));
}

}  // namespace turnova
