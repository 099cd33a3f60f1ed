// The deck lists: songs added from the catalog or dropped from a file manager, removed one at
// a time or all together, counted, put in an order that mixes well, and driven from their
// context menus.

#include <numeric>

#include "analysis/harmonic_order.h"
#include "common/funcoes.h"
#include "library/capture.h"
#include "library/file_mask.h"
#include "library/name_text.h"
#include "library/playlist_file.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {
namespace {

// The file name of a path: what follows its last "/".
std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

bool Tform_mixer::addToDeckList(const DeckRecord& deck, const QString& name,
                                const std::string& path) {
  const int songs = deck.list->Count();
  if (static_cast<std::size_t>(songs) >= kDeckListCapacity) return false;
  // The two lists stay item for item in step even when memory runs out half way: an item either
  // list took before the failure goes again.
  try {
    deck.list->Add(name);
    deck.paths->AddPath(path);
  } catch (...) {
    while (deck.list->Count() > songs) deck.list->Delete(deck.list->Count() - 1);
    while (deck.paths->Count() > songs) deck.paths->Delete(deck.paths->Count() - 1);
    throw;
  }
  return true;
}

Tform_mixer::DeckSong Tform_mixer::songNamedByFile(const std::string& path) {
  return {name_text(file_name(path)), path};
}

bool Tform_mixer::appendSong(const DeckRecord& deck, const std::string& path) {
  const DeckSong song = songNamedByFile(path);
  return addToDeckList(deck, song.name, song.path);
}

void Tform_mixer::refreshCounter(const DeckRecord& deck) {
  deck.counter->SetCaption(
      QString::fromStdString(preenche_zeros(std::to_string(deck.list->Count()), 6)) +
      QStringLiteral(" músicas"));
}

void Tform_mixer::addStep(DeckRecord& deck, bool drop) {
  const QString number = StringGrid1->Cells(0, StringGrid1->Row()).trimmed();
  const int entry = number.toInt();
  // A grid without a catalog row behind its current row has nothing to add.
  if (entry < 1 || entry > kCatalogCapacity) {
    if (drop) DragPending = false;
    return;
  }
  if (drop) DragPending = false;
  addSongs(deck, {{StringGrid1->Cells(1, StringGrid1->Row()), CatalogEntries[entry].Address}});
}

void Tform_mixer::addSongs(DeckRecord& deck, const std::vector<DeckSong>& songs) {
  bool added = false;
  try {
    for (const DeckSong& song : songs) {
      if (!addToDeckList(deck, song.name, song.path)) {
        mensagem_erro(services_.platform, kDeckListFullMessage);
        break;
      }
      added = true;
    }
  } catch (...) {
    // The songs added before the failure stay, counted.
    refreshCounter(deck);
    throw;
  }
  if (!added) return;
  refreshCounter(deck);
  loadDeck(deck);
}

void Tform_mixer::addDroppedFiles(DeckRecord& deck, const std::vector<std::string>& paths) {
  // The capture's own audio files, and M4A files, which the reader plays too.
  const FileMask audio(capture_mask(true, true, false) + ";*.m4a");
  std::vector<DeckSong> songs;
  for (const std::string& path : paths)
    if (audio.Matches(file_name(path)) && services_.platform.fileExists(path))
      songs.push_back(songNamedByFile(path));
  addSongs(deck, songs);
}

void Tform_mixer::removeCurrent(const DeckRecord& deck) {
  // Read once, before the first Delete, so both lists lose the same entry. The deck's channel is
  // not touched: a song already loaded stays loaded.
  const int current = deck.list->ItemIndex();
  if (current >= 0) {
    deck.list->Delete(current);
    deck.paths->Delete(current);
  }
  deck.list->clearSelection();
  deck.paths->clearSelection();
  refreshCounter(deck);
}

void Tform_mixer::sortByKeyAndTempo(const DeckRecord& deck) {
  // The current song is the one loaded or playing, and those before it have played: the songs
  // after it are the ones still to come, in the order continuous play walks them.
  const int current = deck.list->ItemIndex();
  if (current < 0 || services_.analysis == nullptr) return;
  std::vector<std::string> coming;
  for (int item = current + 1; item < deck.paths->Count(); ++item)
    coming.push_back(deck.paths->Path(item));
  const std::vector<std::size_t> order =
      HarmonicOrderOfPaths(*services_.analysis, deck.paths->Path(current), coming);
  std::vector<std::size_t> unchanged(order.size());
  std::iota(unchanged.begin(), unchanged.end(), std::size_t{0});
  if (order == unchanged) return;
  const std::string question = std::string("As músicas que o Canal ") +
                               (deck.number == 1 ? "A" : "B") +
                               " ainda vai tocar mudam de ordem - Ordenar por tom e BPM ??";
  if (!confirma(services_.platform, question)) return;
  deck.list->Arrange(current + 1, order);
  deck.paths->Arrange(current + 1, order);
}

// Copies the buttons' enabled state to the menu by item position, so reordering the menu breaks
// the match. Item 3 is left alone.
void Tform_mixer::refreshMenu(PopupMenu& menu, BitBtn* play, BitBtn* pause, BitBtn* stop,
                              BitBtn* remove) {
  menu.Item(0)->setEnabled(play->isEnabled());
  menu.Item(1)->setEnabled(pause->isEnabled());
  menu.Item(2)->setEnabled(stop->isEnabled());
  menu.Item(4)->setEnabled(remove->isEnabled());
}

void Tform_mixer::BitBtn14Click(QObject*) { addStep(*deckA_); }
void Tform_mixer::BitBtn15Click(QObject*) { addStep(*deckB_); }

// Names and paths are cleared together; a playing track goes on.
void Tform_mixer::BitBtn17Click(QObject*) {
  ListBox1->Clear();
  ListBox3->Clear();
  refreshCounter(*deckA_);
}

void Tform_mixer::BitBtn19Click(QObject*) {
  ListBox2->Clear();
  ListBox4->Clear();
  refreshCounter(*deckB_);
}

void Tform_mixer::BitBtn18Click(QObject*) { removeCurrent(*deckA_); }
void Tform_mixer::BitBtn20Click(QObject*) { removeCurrent(*deckB_); }

// The states are read as the menu opens.
void Tform_mixer::PopupMenu5Popup(QObject*) {
  refreshMenu(*PopupMenu5, BitBtn2, BitBtn3, BitBtn4, BitBtn18);
  refreshCueItem(*deckA_);
}

void Tform_mixer::PopupMenu6Popup(QObject*) {
  refreshMenu(*PopupMenu6, BitBtn6, BitBtn7, BitBtn8, BitBtn20);
  refreshCueItem(*deckB_);
}

// The menu items run the buttons' own click handlers, enabled or not.
void Tform_mixer::Play1Click(QObject* Sender) { fire(BitBtn2->OnClick, Sender); }
// With the deck timer off, pauseDeck calls playDeck, so this item also resumes a paused deck.
void Tform_mixer::Pause1Click(QObject* Sender) { fire(BitBtn3->OnClick, Sender); }
void Tform_mixer::Stop1Click(QObject* Sender) { fire(BitBtn4->OnClick, Sender); }
void Tform_mixer::Exclur1Click(QObject* Sender) { BitBtn18Click(Sender); }
void Tform_mixer::MenuItem1Click(QObject* Sender) { fire(BitBtn6->OnClick, Sender); }
void Tform_mixer::MenuItem2Click(QObject* Sender) { fire(BitBtn7->OnClick, Sender); }
void Tform_mixer::MenuItem3Click(QObject* Sender) { fire(BitBtn8->OnClick, Sender); }
void Tform_mixer::MenuItem5Click(QObject* Sender) { BitBtn20Click(Sender); }

void Tform_mixer::OrdenarTomAClick(QObject*) { sortByKeyAndTempo(*deckA_); }
void Tform_mixer::OrdenarTomBClick(QObject*) { sortByKeyAndTempo(*deckB_); }

void Tform_mixer::ListBox1DropFiles(QObject*, const std::vector<std::string>& Paths) {
  addDroppedFiles(*deckA_, Paths);
}

void Tform_mixer::ListBox2DropFiles(QObject*, const std::vector<std::string>& Paths) {
  addDroppedFiles(*deckB_, Paths);
}

}  // namespace turnova
