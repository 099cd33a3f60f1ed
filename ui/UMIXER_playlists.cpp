// Playlist files: a deck list saved to a file and filled again from one, by the open and save
// buttons and from the program's command line.

#include <new>

#include "common/funcoes.h"
#include "library/playlist_file.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

bool Tform_mixer::showPlaylistDialog(FileDialog& dialog) {
  // Every press starts again in the user's music folder.
  dialog.Options.initialDirectory = services_.platform.musicDirectory();
  return dialog.Execute(services_.platform);
}

void Tform_mixer::BitBtn1Click(QObject* Sender) {
  if (!showPlaylistDialog(OpenDialog1)) return;
  bool canClose = true;
  OpenDialog1CanClose(Sender, canClose);
}

void Tform_mixer::BitBtn12Click(QObject* Sender) {
  if (!showPlaylistDialog(OpenDialog2)) return;
  bool canClose = true;
  OpenDialog2CanClose(Sender, canClose);
}

void Tform_mixer::BitBtn10Click(QObject* Sender) {
  if (ListBox1->Count() == 0) return mensagem_erro(services_.platform, "Seleção Inválida");
  if (!showPlaylistDialog(SaveDialog1)) return;
  bool canClose = true;
  SaveDialog1CanClose(Sender, canClose);
}

void Tform_mixer::BitBtn16Click(QObject* Sender) {
  if (ListBox2->Count() == 0) return mensagem_erro(services_.platform, "Seleção Inválida");
  if (!showPlaylistDialog(SaveDialog2)) return;
  bool canClose = true;
  SaveDialog2CanClose(Sender, canClose);
}

void Tform_mixer::OpenDialog1CanClose(QObject*, bool& CanClose) {
  if (CanClose) openPlaylist(*deckA_, OpenDialog1.FileName);
}

void Tform_mixer::OpenDialog2CanClose(QObject*, bool& CanClose) {
  if (CanClose) openPlaylist(*deckB_, OpenDialog2.FileName);
}

void Tform_mixer::SaveDialog1CanClose(QObject*, bool& CanClose) {
  if (CanClose) savePlaylist(*deckA_, SaveDialog1.FileName);
}

void Tform_mixer::SaveDialog2CanClose(QObject*, bool& CanClose) {
  if (CanClose) savePlaylist(*deckB_, SaveDialog2.FileName);
}

void Tform_mixer::OpenStartPlaylists(const std::vector<std::string>& files) {
  DeckRecord* decks[] = {deckA_.get(), deckB_.get()};
  // Each open runs as the open button's would: an error that leaves it (a load on a machine
  // without sound output, say) is shown, and the next list still opens.
  for (std::size_t deck = 0; deck < 2 && deck < files.size(); ++deck) {
    run_handler(services_.platform, [&] { openPlaylist(*decks[deck], files[deck]); });
  }
}

void Tform_mixer::OpenHandedPlaylists(const std::vector<std::string>& files) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  const auto playing = [](const DeckRecord& deck) {
    return deck.channel != nullptr && deck.channel->Playing();
  };
  // The decks that are free first, then those playing, deck B before deck A.
  std::vector<DeckRecord*> decks;
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()})
    if (!playing(*deck)) decks.push_back(deck);
  for (DeckRecord* deck : {deckB_.get(), deckA_.get()})
    if (playing(*deck)) decks.push_back(deck);
  for (std::size_t list = 0; list < files.size() && list < decks.size(); ++list) {
    DeckRecord& deck = *decks[list];
    const std::string question = std::string("O Canal ") + (deck.number == 1 ? "A" : "B") +
                                 " está tocando - Substituir a sua Seleção ??";
    if (playing(deck) && !confirma(services_.platform, question)) continue;
    run_handler(services_.platform, [&] { openPlaylist(deck, files[list]); });
  }
}

void Tform_mixer::openPlaylist(DeckRecord& deck, const std::string& file) {
  const PlaylistRead read = read_playlist(file);
  // A file that is there but cannot be read leaves the deck list as it was.
  if (read.result == PlaylistRead::Result::Unreadable)
    return mensagem_erro(services_.platform, read.message);
  deck.list->Clear();
  deck.paths->Clear();
  if (read.result == PlaylistRead::Result::NotFound) {
    mensagem_erro(services_.platform, read.message);
    return refreshCounter(deck);
  }
  try {
    for (const std::string& path : read.paths) appendSong(deck, path);
  } catch (const std::bad_alloc&) {
    refreshCounter(deck);
    return mensagem_erro(services_.platform,
                         std::string(kPlaylistUnreadableMessage) +
                             "\rMemória insuficiente: a lista parou na música " +
                             std::to_string(deck.list->Count() + 1) + ".");
  }
  refreshCounter(deck);
  if (!read.notice.empty()) mensagem_erro(services_.platform, read.notice);
  deck.list->SetItemIndex(0);
  deck.paths->SetItemIndex(0);
  loadDeck(deck);
}

void Tform_mixer::savePlaylist(const DeckRecord& deck, const std::string& accepted) {
  std::vector<std::string> paths;
  for (int item = 0; item < deck.paths->Count(); ++item) paths.push_back(deck.paths->Path(item));
  // A list that cannot be saved is refused before anything is asked.
  if (const std::string refused = unsavable_playlist(paths); !refused.empty())
    return mensagem_erro(services_.platform, refused);
  const std::string name = playlist_save_name(accepted);
  if (services_.platform.fileExists(name) &&
      !confirma(services_.platform, "Arquivo de Seleção já Existe - Substitui-lo ??"))
    return;
  const std::string failure = write_playlist(name, paths);
  if (!failure.empty()) mensagem_erro(services_.platform, failure);
}

}  // namespace turnova
