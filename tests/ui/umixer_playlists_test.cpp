// Playlist files in the console: saving and opening through the dialogs, the replace question,
// the messages of failed opens and saves, and the lists named when the program starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "library/playlist_file.h"
#include "tests/ui/library_console_fixture.h"
#include "ui/UMIXER_deck.h"

namespace turnova {
namespace {

using Names = std::vector<std::string>;

// Drives the console's playlist buttons and the start-up entry point, then checks list boxes,
// captions, files on disk and the calls the fake platform logged. ListBox1 and ListBox3 hold deck
// A's names and full paths row by row; ListBox2 and ListBox4 do the same for deck B. The dialogs
// take their answers from queues on the platform object, so an answer has to be pushed before the
// click that opens the dialog. Songs travel from a drop into deck A, through a saved file, and
// back into a deck.
class Playlists : public LibraryConsoleTest {
 protected:
  // Fills deck A's list with songs of the tree, as a drop from a file manager does.
  void fillDeckA(const Names& songs) {
    Names dropped;
    for (const std::string& song : songs) {
      files({song});
      dropped.push_back(at(song));
    }
    form->ListBox1DropFiles(form->ListBox1, dropped);
  }
  void saveDeckAAs(const std::string& name) {
    platform.saveAnswers.push_back(name);
    form->BitBtn10->click();
  }
  void openIntoDeckB(const std::string& name) {
    platform.openAnswers.push_back(name);
    form->BitBtn12->click();
  }
};

TEST_F(Playlists, ThreeSongsSavedOpenIntoTheOtherDeck) {
  fillDeckA({"m/one.mp3", "m/Canção dois.mp3", "m/three.wav"});
  saveDeckAAs(at("rock"));
  // The typed name "rock" gains the extension .IPK. The file holds one full path per line, and the
  // last line ends in CR LF too.
  EXPECT_EQ(test::ReadText(at("rock.IPK")), at("m/one.mp3") + "\r\n" + at("m/Canção dois.mp3") +
                                                "\r\n" + at("m/three.wav") + "\r\n");
  openIntoDeckB(at("rock.IPK"));
  EXPECT_EQ(items(*form->ListBox2), (Names{"one.mp3", "Canção dois.mp3", "three.wav"}));
  EXPECT_EQ(paths(*form->ListBox4), paths(*form->ListBox3));
  // Opening leaves the first song as the single selected row, and the hidden path list's index
  // moves with it.
  EXPECT_EQ(form->ListBox2->selectedItems().size(), 1);
  EXPECT_EQ(form->ListBox2->ItemIndex(), 0);
  EXPECT_EQ(form->ListBox4->ItemIndex(), 0);
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000003 músicas"));
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(Playlists, BothDialogsStartInTheMusicFolderAtEveryPress) {
  fillDeckA({"m/one.mp3"});
  saveDeckAAs(at("elsewhere/list"));
  saveDeckAAs(at("again"));
  openIntoDeckB(at("again.IPK"));
  // No answer is queued for this press, yet its dialog is still logged: two saves and two opens
  // make the 4 expected below.
  form->BitBtn1->click();  // cancelled
  ASSERT_EQ(platform.dialogs.size(), 4u);
  // The first save went to another folder, which must not become the starting folder of the later
  // dialogs.
  for (const FileDialogOptions& dialog : platform.dialogs)
    EXPECT_EQ(dialog.initialDirectory, "/home/dj/Música");
  // Index 0 is a save and index 2 the first open: saving offers just the IPK type, opening accepts
  // M3U lists as well.
  EXPECT_EQ(platform.dialogs[0].filter, "lista de Seleção (*.ipk *.IPK)");
  EXPECT_EQ(platform.dialogs[2].filter, "lista de seleção (*.ipk *.IPK *.m3u *.M3U *.m3u8 *.M3U8)");
}

TEST_F(Playlists, AnEmptyListIsNeverSaved) {
  form->BitBtn16->click();
  // The whole call log is compared, so this also proves that no save dialog was opened.
  EXPECT_EQ(platform.calls, (Names{"beep", "message: Seleção Inválida"}));
}

TEST_F(Playlists, ReplacingAnExistingFileIsAskedFirst) {
  fillDeckA({"m/new.mp3"});
  test::MakeFile(at("set.IPK"), "/old.mp3\r\n");
  // Answers are used in order: the first save is declined and keeps the old text, the second is
  // accepted and replaces it.
  platform.okCancelAnswers = {false, true};
  saveDeckAAs(at("set.IPK"));
  EXPECT_EQ(test::ReadText(at("set.IPK")), "/old.mp3\r\n");
  saveDeckAAs(at("set.IPK"));
  EXPECT_EQ(test::ReadText(at("set.IPK")), at("m/new.mp3") + "\r\n");
  const std::string question =
      "okcancel[Quelmo Sistemas]: Arquivo de Seleção já Existe - Substitui-lo ??";
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), question), 2);
}

TEST_F(Playlists, AFailedSaveSaysWhy) {
  fillDeckA({"m/new.mp3"});
  // A directory with the target's name makes the write fail whatever the user's rights are.
  std::filesystem::create_directories(at("box.IPK"));
  saveDeckAAs(at("box.IPK"));
  EXPECT_EQ(platform.calls.back(),
            "message: Não foi possível gravar o Arquivo de Seleção - Verifique !!\rIs a directory");
  // The failed save must not leave a partly written file inside the directory either.
  EXPECT_TRUE(std::filesystem::is_empty(at("box.IPK")));
}

// A song whose name holds a line break cannot be saved: the user is told which one before
// anything is asked, and nothing is written.
TEST_F(Playlists, AListWithALineBreakInANameIsNotSaved) {
  fillDeckA({"m/one.mp3", "m/two\nlines.mp3"});
  // Shows that the drop accepted the odd name, so the refusal below comes from saving.
  ASSERT_EQ(form->ListBox3->Count(), 2);
  test::MakeFile(at("set.IPK"), "/old.mp3\r\n");
  saveDeckAAs(at("set.IPK"));
  // set.IPK exists, yet no replace question is in the log: the names are checked before it. The
  // message counts songs from 1 and shows the line break as a backslash and an n.
  EXPECT_EQ(platform.calls,
            (Names{"save dialog: Salva seleção", "beep",
                   "message: Não foi possível gravar o Arquivo de Seleção - Verifique !!\rA música "
                   "2 tem uma quebra de linha no nome (" +
                       at("m/two\\nlines.mp3") + "); nada foi gravado."}));
  EXPECT_EQ(test::ReadText(at("set.IPK")), "/old.mp3\r\n");
}

TEST_F(Playlists, OpeningAMissingFileEmptiesTheListAndSaysSo) {
  fillDeckA({"m/one.mp3"});
  platform.openAnswers.push_back(at("none.IPK"));
  form->BitBtn1->click();
  // Counts cannot be negative, so a sum of 0 means that names and paths are both empty.
  EXPECT_EQ(form->ListBox1->Count() + form->ListBox3->Count(), 0);
  EXPECT_EQ(form->Panel12->Caption(), QStringLiteral("000000 músicas"));
  EXPECT_EQ(platform.calls.back(), "message: Arquivo não Localizado - Verifique !!");
}

TEST_F(Playlists, AFileThatCannotBeReadLeavesTheListAsItWas) {
  fillDeckA({"m/one.mp3", "m/two.mp3"});
  std::filesystem::create_directories(at("folder.IPK"));
  platform.openAnswers.push_back(at("folder.IPK"));
  form->BitBtn1->click();
  EXPECT_EQ(platform.calls.back(),
            "message: Não foi possível ler o Arquivo de Seleção - Verifique !!\rIs a directory");
  // Unlike a missing file, which empties the deck, an unreadable one must leave names and paths
  // untouched.
  EXPECT_EQ(form->ListBox1->Count(), 2);
  EXPECT_EQ(form->ListBox3->Count(), 2);
}

TEST_F(Playlists, NamesAreWhatFollowsTheLastSlash) {
  // The three entries end in LF, in a lone CR and at the end of the file; all of these close an
  // entry. A path ending in a slash yields an empty name but keeps its row, so names and paths
  // stay aligned.
  test::MakeFile(at("odd.IPK"), "plain.mp3\n/music/folder/\r/music/x.mp3");
  openIntoDeckB(at("odd.IPK"));
  EXPECT_EQ(items(*form->ListBox2), (Names{"plain.mp3", "", "x.mp3"}));
  EXPECT_EQ(paths(*form->ListBox4), (Names{"plain.mp3", "/music/folder/", "/music/x.mp3"}));
}

TEST_F(Playlists, AnEmptyFileOpensIntoAnEmptyList) {
  fillDeckA({"m/one.mp3"});
  test::MakeFile(at("empty.IPK"));
  platform.openAnswers.push_back(at("empty.IPK"));
  form->BitBtn1->click();
  EXPECT_EQ(form->ListBox1->Count() + form->ListBox3->Count(), 0);
  EXPECT_EQ(form->Panel12->Caption(), QStringLiteral("000000 músicas"));
  // An empty file is no error: the log holds the dialog and no message.
  EXPECT_EQ(platform.calls, (Names{"open dialog: Abre nova Seleção"}));
}

TEST_F(Playlists, ListsNamedAtStartFillDeckAThenDeckB) {
  files({"m/a1.mp3", "m/a2.mp3", "m/b1.mp3"});
  test::MakeFile(at("a.IPK"), at("m/a1.mp3") + "\r\n" + at("m/a2.mp3") + "\r\n");
  // The #EXTM3U line is not taken as a song, and the relative entry is resolved from the list's
  // own folder: lists/ plus ../m/b1.mp3 gives m/b1.mp3.
  test::MakeFile(at("lists/b.m3u"), "#EXTM3U\n../m/b1.mp3\n");
  form->OpenStartPlaylists({at("a.IPK"), at("lists/b.m3u")});
  EXPECT_EQ(paths(*form->ListBox3), (Names{at("m/a1.mp3"), at("m/a2.mp3")}));
  // Each deck loaded its list's first song.
  ASSERT_NE(form->ChannelA, nullptr);
  EXPECT_EQ(form->ChannelA->FileName(), at("m/a1.mp3"));
  ASSERT_NE(form->ChannelB, nullptr);
  EXPECT_EQ(form->ChannelB->FileName(), at("m/b1.mp3"));
  EXPECT_EQ(paths(*form->ListBox4), (Names{at("m/b1.mp3")}));
  EXPECT_EQ(form->Panel14->Caption(), QStringLiteral("000001 músicas"));

  // A single list goes to deck A, which the missing file empties, while deck B keeps its one song.
  form->OpenStartPlaylists({at("missing.IPK")});
  EXPECT_EQ(platform.calls, (Names{"beep", "message: Arquivo não Localizado - Verifique !!"}));
  EXPECT_EQ(form->ListBox1->Count(), 0);
  EXPECT_EQ(form->ListBox4->Count(), 1);
}

// On a machine without sound output each load fails: the failure is shown and both lists are
// filled all the same.
TEST_F(Playlists, ListsNamedAtStartOpenWithoutSoundOutput) {
  files({"m/a1.mp3", "m/b1.mp3"});
  test::MakeFile(at("a.IPK"), at("m/a1.mp3") + "\r\n");
  test::MakeFile(at("b.IPK"), at("m/b1.mp3") + "\r\n");
  // The empty braces give the backend no devices.
  VirtualSoundBackend noOutput(scheduler, {});
  QPointer<Tform_mixer> console =
      new Tform_mixer(ConsoleServices{scheduler, platform, noOutput, card, media});
  // Drops whatever was reported while the console was built, so that the comparison covers the
  // opening alone.
  platform.errors.clear();
  console->OpenStartPlaylists({at("a.IPK"), at("b.IPK")});
  // Deck A's mixer found no device at start-up already (for the master panel's menu), so its
  // device index is out of bounds; deck B's mixer looks for the first time.
  EXPECT_EQ(platform.errors,
            (std::vector<std::string>{"Index out of bounds",
                                      "No DirectSound drivers installed in the system."}));
  EXPECT_EQ(paths(*console->ListBox3), (Names{at("m/a1.mp3")}));
  EXPECT_EQ(paths(*console->ListBox4), (Names{at("m/b1.mp3")}));
  EXPECT_EQ(console->ChannelA, nullptr);
  EXPECT_EQ(console->ChannelB, nullptr);
  // A QPointer does not own its object. The console is deleted here, while the local noOutput it
  // was given still exists.
  delete console.data();
}

// A list bigger than a deck list holds opens up to its capacity, with one message saying where it
// stopped; the list and its counter agree, and a full list takes no more songs.
TEST_F(Playlists, AListLongerThanADeckHoldsStopsAtItsCapacity) {
  test::MakeFile(at("blank.IPK"), std::string(kDeckListCapacity + 5, '\n'));
  platform.openAnswers.push_back(at("blank.IPK"));
  form->BitBtn1->click();
  EXPECT_EQ(form->ListBox1->Count(), static_cast<int>(kDeckListCapacity));
  EXPECT_EQ(form->ListBox3->Count(), static_cast<int>(kDeckListCapacity));
  EXPECT_EQ(form->Panel12->Caption(), QStringLiteral("100000 músicas"));
  EXPECT_EQ(platform.calls,
            (Names{"open dialog: Abre nova Seleção", "beep",
                   "message: Seleção cheia - cada canal guarda até 100000 músicas\rA abertura "
                   "parou na linha 100001 de " +
                       at("blank.IPK") + ".",
                   // The deck loads the list's first song, an empty path.
                   "beep", "message: Arquivo -> - Não Localizado !!"}));
  platform.calls.clear();
  files({"m/more.mp3"});
  form->ListBox1DropFiles(form->ListBox1, {at("m/more.mp3")});
  EXPECT_EQ(form->ListBox1->Count(), static_cast<int>(kDeckListCapacity));
  EXPECT_EQ(form->ListBox3->Count(), static_cast<int>(kDeckListCapacity));
  EXPECT_EQ(platform.calls,
            (Names{"beep", "message: Seleção cheia - cada canal guarda até 100000 músicas"}));
}

// An MP3 chosen in the open dialog is no playlist: it is refused by name and the list stays.
TEST_F(Playlists, ASoundFileOpenedAsAPlaylistIsRefusedByName) {
  fillDeckA({"m/one.mp3"});
  test::MakeFile(at("m/song.mp3"), std::string("ID3\x04\0\0\0\0\x01\x17TIT2\xFF\xFB", 16));
  platform.openAnswers.push_back(at("m/song.mp3"));
  form->BitBtn1->click();
  EXPECT_EQ(platform.calls.back(),
            "message: Não foi possível ler o Arquivo de Seleção - Verifique !!\r" +
                at("m/song.mp3") + " não é uma lista de seleção: não é texto");
  EXPECT_EQ(paths(*form->ListBox3), (Names{at("m/one.mp3")}));
  EXPECT_EQ(items(*form->ListBox1), (Names{"one.mp3"}));
}

// Lists a later start of the program hands over go to the decks that are not playing, in order;
// a deck that plays has its list replaced only when the user says so, deck B first.
class HandedPlaylists : public Playlists {
 protected:
  void SetUp() override {
    Playlists::SetUp();
    files({"m/a.mp3", "m/b.mp3", "m/c.mp3", "m/d.mp3"});
    for (const char* name : {"a", "b", "c", "d"})
      test::MakeFile(at(std::string(name) + ".IPK"),
                     at("m/" + std::string(name) + ".mp3") + "\r\n");
  }
  void play(const DeckRecord& deck) {
    deck.play->click();
    ASSERT_NE(deck.channel, nullptr);
    ASSERT_TRUE(deck.channel->Playing());
  }
  const DeckRecord& deckA() { return form->deck(1); }
  const DeckRecord& deckB() { return form->deck(2); }
  static constexpr const char* kAskB =
      "okcancel[Quelmo Sistemas]: O Canal B está tocando - Substituir a sua Seleção ??";
};

TEST_F(HandedPlaylists, GoToTheDecksThatAreNotPlaying) {
  const struct {
    const char* name;
    bool aPlays;
    Names handed;
    Names deckA;
    Names deckB;
  } cases[] = {
      {"both free, one list", false, {"c.IPK"}, {"m/c.mp3"}, {"m/b.mp3"}},
      {"both free, two lists", false, {"c.IPK", "d.IPK"}, {"m/c.mp3"}, {"m/d.mp3"}},
      {"A plays", true, {"c.IPK"}, {"m/a.mp3"}, {"m/c.mp3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form->OpenStartPlaylists({at("a.IPK"), at("b.IPK")});
    if (c.aPlays) play(deckA());
    platform.calls.clear();
    Names handed;
    for (const std::string& name : c.handed) handed.push_back(at(name));
    form->OpenHandedPlaylists(handed);
    Names expectedA, expectedB;
    for (const std::string& song : c.deckA) expectedA.push_back(at(song));
    for (const std::string& song : c.deckB) expectedB.push_back(at(song));
    EXPECT_EQ(paths(*form->ListBox3), expectedA);
    EXPECT_EQ(paths(*form->ListBox4), expectedB);
    EXPECT_TRUE(platform.calls.empty()) << platform.calls.front();
    if (c.aPlays) {
      EXPECT_EQ(form->ChannelA->FileName(), at("m/a.mp3"));
    }
    form->BitBtn4->click();  // deck A's Stop
  }
}

TEST_F(HandedPlaylists, WithBothDecksPlayingDeckBIsReplacedOnlyWhenConfirmed) {
  form->OpenStartPlaylists({at("a.IPK"), at("b.IPK")});
  play(deckA());
  play(deckB());
  platform.okCancelAnswers = {false, true};
  form->OpenHandedPlaylists({at("c.IPK")});
  EXPECT_EQ(platform.calls, (Names{"beep", kAskB}));
  EXPECT_EQ(paths(*form->ListBox4), (Names{at("m/b.mp3")}));
  form->OpenHandedPlaylists({at("c.IPK")});
  EXPECT_EQ(paths(*form->ListBox4), (Names{at("m/c.mp3")}));
  EXPECT_EQ(paths(*form->ListBox3), (Names{at("m/a.mp3")}));
  // The playing song goes on.
  EXPECT_TRUE(form->ChannelB->Playing());
  EXPECT_EQ(form->ChannelB->FileName(), at("m/b.mp3"));
}

}  // namespace
}  // namespace turnova
