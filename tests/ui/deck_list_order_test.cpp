// "Ordenar por tom e BPM" in the deck lists' menus: the songs still to come, in the order that
// mixes best from the current one, asked first.

#include <gtest/gtest.h>

#include "tests/ui/library_console_fixture.h"

namespace turnova {
namespace {

using Names = std::vector<std::string>;

struct DeckList {
  const char* name;
  ListBox* Tform_mixer::*list;
  PathListBox* Tform_mixer::*paths;
  MenuItem* Tform_mixer::*item;
  void (Tform_mixer::*drop)(QObject*, const std::vector<std::string>&);
};

const DeckList kDecks[] = {
    {"A", &Tform_mixer::ListBox1, &Tform_mixer::ListBox3, &Tform_mixer::OrdenarTomA,
     &Tform_mixer::ListBox1DropFiles},
    {"B", &Tform_mixer::ListBox2, &Tform_mixer::ListBox4, &Tform_mixer::OrdenarTomB,
     &Tform_mixer::ListBox2DropFiles},
};

class DeckListOrder : public LibraryConsoleTest {
 protected:
  // Drops songs of the given keys and tempos (nullptr and 0: not known) onto the deck's list.
  struct Song {
    const char* name;
    const char* key;
    double bpm;
  };
  void fill(const DeckList& deck, const std::vector<Song>& songs) {
    Names dropped;
    for (const Song& song : songs) {
      const std::string path = at(std::string("m/") + song.name);
      files({std::string("m/") + song.name});
      dropped.push_back(path);
      TrackAnalysis known;
      if (song.key != nullptr) known.Key = ParseKeyText(song.key);
      known.Bpm = song.bpm;
      analysis.table[path] = known;
    }
    (form->*deck.drop)(form->*deck.list, dropped);
  }
  Names pathsOf(const Names& names) {
    Names all;
    for (const std::string& name : names) all.push_back(at("m/" + name));
    return all;
  }
  static std::string question(const DeckList& deck) {
    return std::string("okcancel[Quelmo Sistemas]: As músicas que o Canal ") + deck.name +
           " ainda vai tocar mudam de ordem - Ordenar por tom e BPM ??";
  }
};

TEST_F(DeckListOrder, AConfirmedOrderMovesNamesAndPathsTogether) {
  for (const DeckList& deck : kDecks) {
    SCOPED_TRACE(deck.name);
    fill(deck, {{"now.wav", "8A", 120},
                {"far.wav", "2A", 120},
                {"up2.wav", "10A", 122},
                {"up1.wav", "9A", 121}});
    platform.calls.clear();
    (form->*deck.item)->trigger();
    EXPECT_EQ(platform.calls, (Names{"beep", question(deck)}));
    const Names order = {"now.wav", "up1.wav", "up2.wav", "far.wav"};
    EXPECT_EQ(items(*(form->*deck.list)), order);
    EXPECT_EQ(paths(*(form->*deck.paths)), pathsOf(order));
  }
}

TEST_F(DeckListOrder, ARefusedOrderLeavesTheListAsItWas) {
  const DeckList& deck = kDecks[0];
  fill(deck, {{"now.wav", "8A", 120}, {"far.wav", "2A", 120}, {"up1.wav", "9A", 121}});
  platform.okCancelAnswers = {false};
  platform.calls.clear();
  (form->*deck.item)->trigger();
  EXPECT_EQ(platform.calls, (Names{"beep", question(deck)}));
  const Names order = {"now.wav", "far.wav", "up1.wav"};
  EXPECT_EQ(items(*form->ListBox1), order);
  EXPECT_EQ(paths(*form->ListBox3), pathsOf(order));
}

// The songs up to the current one have played or play now; only those after it move, the first
// of them chosen to follow the current song, which stays selected.
TEST_F(DeckListOrder, OnlyTheSongsAfterTheCurrentOneMove) {
  const DeckList& deck = kDecks[1];
  fill(deck, {{"played1.wav", "3B", 90},
              {"played2.wav", "12A", 170},
              {"now.wav", "5B", 128},
              {"clash.wav", "11B", 128},
              {"up1.wav", "6B", 128},
              {"rel.wav", "6A", 129}});
  form->ListBox2->SetItemIndex(2);
  form->ListBox4->SetItemIndex(2);
  (form->*deck.item)->trigger();
  const Names order = {"played1.wav", "played2.wav", "now.wav", "up1.wav", "rel.wav", "clash.wav"};
  EXPECT_EQ(items(*form->ListBox2), order);
  EXPECT_EQ(paths(*form->ListBox4), pathsOf(order));
  EXPECT_EQ(form->ListBox2->ItemIndex(), 2);
}

TEST_F(DeckListOrder, SongsKnownNotAtAllGoAfterTheOthers) {
  const DeckList& deck = kDecks[0];
  fill(deck, {{"now.wav", "8A", 120},
              {"blank1.wav", nullptr, 0},
              {"tempo.wav", nullptr, 121},
              {"blank2.wav", nullptr, 0},
              {"key.wav", "8A", 0}});
  (form->*deck.item)->trigger();
  const Names order = {"now.wav", "key.wav", "tempo.wav", "blank1.wav", "blank2.wav"};
  EXPECT_EQ(items(*form->ListBox1), order);
  EXPECT_EQ(paths(*form->ListBox3), pathsOf(order));
}

// Nothing is asked when nothing would change: the songs are in their order already, or nothing
// is known of them, or none is still to come.
TEST_F(DeckListOrder, NothingIsAskedWhenTheOrderStands) {
  const DeckList& deck = kDecks[0];
  fill(deck, {{"now.wav", "8A", 120}, {"up1.wav", "9A", 121}, {"up2.wav", "10A", 122}});
  fill(deck, {{"blank1.wav", nullptr, 0}, {"blank2.wav", nullptr, 0}});
  platform.calls.clear();
  (form->*deck.item)->trigger();
  form->ListBox1->SetItemIndex(4);
  (form->*deck.item)->trigger();
  EXPECT_EQ(platform.calls, Names{});
  EXPECT_EQ(items(*form->ListBox1),
            (Names{"now.wav", "up1.wav", "up2.wav", "blank1.wav", "blank2.wav"}));
}

}  // namespace
}  // namespace turnova
