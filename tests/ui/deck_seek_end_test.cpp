// A seek to the end of a track, or to within the engine's 20 ms stop lead of it, on the real
// window in virtual time: the track ends as if it had played there, whether or not the position
// slider keeps the input focus, with Auto Mix off, on with both lists, and in continuous play.

#include <gtest/gtest.h>

#include <tuple>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

enum class Mixing { Off, BothLists, Continuous };

using SeekCase = std::tuple<int, bool, Mixing>;

class SeekToTheEnd : public DeckTest, public testing::WithParamInterface<SeekCase> {
 protected:
  static int fromEndMs() { return std::get<0>(GetParam()); }
  static bool focused() { return std::get<1>(GetParam()); }
  static Mixing mixing() { return std::get<2>(GetParam()); }

  // Both decks' buttons and timers say whether their channels play.
  void expectDecksMatchTheirChannels() {
    for (const char name : {'A', 'B'}) {
      SCOPED_TRACE(std::string("deck ") + name);
      const DeckRecord& d = deck(name);
      if (d.channel == nullptr) continue;
      const bool running = d.channel->Playing() && !d.channel->Paused();
      EXPECT_EQ(d.timer.Enabled(), running);
      EXPECT_EQ(buttons(d), running ? "-pSF" : "P---");
    }
  }
};

std::string caseName(const testing::TestParamInfo<SeekCase>& info) {
  const auto [fromEnd, focus, mixing] = info.param;
  const char* mode = mixing == Mixing::Off         ? "AutoMixOff"
                     : mixing == Mixing::BothLists ? "AutoMixBothLists"
                                                   : "ContinuousPlay";
  return "End" + std::string(fromEnd == 0 ? "" : "Minus" + std::to_string(fromEnd) + "ms") +
         (focus ? "Focused" : "Unfocused") + mode;
}

INSTANTIATE_TEST_SUITE_P(Seeks, SeekToTheEnd,
                         testing::Combine(testing::Values(0, 1, 20), testing::Bool(),
                                          testing::Values(Mixing::Off, Mixing::BothLists,
                                                          Mixing::Continuous)),
                         caseName);

TEST_P(SeekToTheEnd, EndsTheTrackOnceAndTheMusicGoesOnAsAfterItsEnd) {
  // The first track is longer than the mix time, so deck A's trigger waits for its last 5 s.
  const std::vector<std::string> listA = {tone("a1.wav", 8000, 440), tone("a2.wav", 3000, 550),
                                          tone("a3.wav", 3000, 660)};
  for (const std::string& path : listA) add('A', path);
  const std::string b1 = tone("b1.wav", 3000, 880);
  if (mixing() != Mixing::Continuous) addAndLoad('B', b1);
  if (mixing() == Mixing::Off) {
    form->CheckBox2->setChecked(false);
    form->CheckBox2Click(form);
  }
  const DeckRecord& a = deckA();
  const DeckRecord& b = deckB();
  a.list->SetItemIndex(0);
  load('A');
  form->show();
  QApplication::setActiveWindow(form);
  play('A');
  scheduler.advance(500);
  TDSMixerChannel* first = a.channel;
  if (focused()) {
    a.position->setFocus();
    ASSERT_TRUE(a.position->hasFocus());
  }

  a.position->setValue(a.position->Max() - fromEndMs());

  // The track ended: its stop handler moved the list on by one entry and loaded it.
  EXPECT_FALSE(first->Playing());
  EXPECT_EQ(a.list->ItemIndex(), 1);
  ASSERT_NE(a.channel, first);
  EXPECT_EQ(a.channel->FileName(), listA[1]);
  EXPECT_TRUE(form->Timer3.Enabled());
  switch (mixing()) {
    case Mixing::Off:
      EXPECT_FALSE(a.channel->Playing());
      EXPECT_FALSE(b.channel->Playing());
      break;
    case Mixing::BothLists:
      // Deck B came in as if deck A had played through its last mix time; deck A waits.
      EXPECT_FALSE(a.channel->Playing());
      EXPECT_TRUE(b.channel->Playing());
      EXPECT_EQ(b.channel->FileName(), b1);
      break;
    case Mixing::Continuous:
      EXPECT_TRUE(a.channel->Playing());
      break;
  }
  expectDecksMatchTheirChannels();

  // Time goes on as after any end: what plays is heard and moves, nothing else moves on.
  scheduler.advance(1000);
  EXPECT_EQ(a.list->ItemIndex(), 1);
  if (mixing() != Mixing::Off) {
    EXPECT_NEAR((mixing() == Mixing::Continuous ? a : b).channel->Position(), 1000, 60);
  }
  expectDecksMatchTheirChannels();
  EXPECT_TRUE(platform.errors.empty());
  EXPECT_TRUE(platform.calls.empty());
}

}  // namespace
}  // namespace turnova
