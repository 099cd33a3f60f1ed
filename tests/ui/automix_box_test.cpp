// Message boxes that stay open while the console's timers run on under them, as they do under
// any modal box: the decks, Auto Mix and continuous play go on afterwards as if the box had been
// answered at once, and nothing keeps the scheduler busy while it is open.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <tuple>

#include "library/playlist_file.h"
#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

// A track that starts playing on a deck, and when.
struct Start {
  char deck;
  std::string track;
  std::uint64_t atMs;
};

class HeldBox : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    platform.holdBoxesOpenOn(scheduler);
    // Looked at before every callback, so starts under a box are seen too.
    scheduler.addTimeListener([this](std::uint64_t, std::uint64_t) { noteStarts(); });
  }

  void noteStarts() {
    for (const char name : {'A', 'B'}) {
      const DeckRecord& d = deck(name);
      TDSMixerChannel*& last = name == 'A' ? lastA_ : lastB_;
      const bool playing = d.channel != nullptr && d.channel->Playing();
      if (playing && d.channel != last) {
        starts.push_back({name, d.channel->FileName(), scheduler.elapsedMs()});
      }
      last = playing ? d.channel : nullptr;
    }
  }

  // "A:name" for each start, the track's file name only.
  std::vector<std::string> startedTracks() const {
    std::vector<std::string> tracks;
    for (const Start& start : starts) {
      tracks.push_back(std::string(1, start.deck) + ":" +
                       start.track.substr(start.track.find_last_of('/') + 1));
    }
    return tracks;
  }

  std::uint64_t startOf(char name, const std::string& path) const {
    for (const Start& start : starts)
      if (start.deck == name && start.track == path) return start.atMs;
    return 0;
  }

  // The amplitude (of full scale) of a sine of `hz` in the left channel of what the device
  // stream opened `stream`th played during the 200 ms from `atMs` on.
  double heardLevel(std::size_t stream, std::uint64_t atMs, double hz) const {
    const auto& recording = sound.Recordings().at(stream);
    const std::vector<std::int16_t> samples =
        heardSince(recording, static_cast<std::size_t>((atMs - recording.startMs) * 441 / 10 * 2));
    const std::size_t frames = std::min<std::size_t>(samples.size() / 2, 8820);
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / 44100;
      re += samples[2 * i] * std::cos(phase);
      im += samples[2 * i] * std::sin(phase);
    }
    return frames == 0 ? 0 : 2 * std::hypot(re, im) / static_cast<double>(frames) / 32768;
  }

  std::string corruptFile(const std::string& name) {
    const std::string path = dir.File(name);
    std::ofstream(path) << "RIFF, but no sound in it at all";
    return path;
  }

  std::vector<Start> starts;

 private:
  TDSMixerChannel* lastA_ = nullptr;
  TDSMixerChannel* lastB_ = nullptr;
};

// Deck A's second entry cannot be loaded: its file is missing or is no sound file.
enum class BadEntry { Missing, Corrupt };
using BoxCase = std::tuple<BadEntry, std::uint32_t>;

class AutoMixPastABox : public HeldBox, public testing::WithParamInterface<BoxCase> {};

INSTANTIATE_TEST_SUITE_P(
    Boxes, AutoMixPastABox,
    testing::Combine(testing::Values(BadEntry::Missing, BadEntry::Corrupt),
                     testing::Values(0u, 22000u)),
    [](const testing::TestParamInfo<BoxCase>& info) {
      return std::string(std::get<0>(info.param) == BadEntry::Missing ? "Missing" : "Corrupt") +
             (std::get<1>(info.param) == 0 ? "AnsweredAtOnce" : "OpenPastDeckBsEnd");
    });

// Lists 300 Hz / bad / 500 Hz and 700 Hz / 800 Hz, 20 s each, mix time 5 s. Deck A ends at 20 s
// and its list meets the bad entry; the box stays open until 42 s, past deck B's end at 35 s.
// Meanwhile deck B's trigger plays deck A's previous track again (the bad entry is passed
// over). Afterwards the decks alternate as ever: deck B's 800 Hz and then deck A's 500 Hz.
TEST_P(AutoMixPastABox, TheDecksGoOnWithTheNextEntriesOnceTheBoxIsAnswered) {
  const auto [bad, openMs] = GetParam();
  const std::string a300 = tone("a300.wav", 20000, 300);
  const std::string badPath =
      bad == BadEntry::Missing ? dir.File("missing.wav") : corruptFile("corrupt.wav");
  const std::string a500 = tone("a500.wav", 20000, 500);
  const std::string b700 = tone("b700.wav", 20000, 700);
  const std::string b800 = tone("b800.wav", 20000, 800);
  for (const std::string& path : {a300, badPath, a500}) add('A', path);
  for (const std::string& path : {b700, b800}) add('B', path);
  deckA().list->SetItemIndex(0);
  deckB().list->SetItemIndex(0);
  load('B');
  load('A');
  platform.boxOpenMs = {openMs};
  play('A');

  scheduler.advance(66000);

  EXPECT_EQ(platform.boxesCutShort, 0);
  const auto boxes = std::count_if(platform.calls.begin(), platform.calls.end(), [](auto& call) {
    return call.starts_with("message: ") || call.starts_with("error: ");
  });
  EXPECT_EQ(boxes, 1);
  EXPECT_THAT(startedTracks(), testing::ElementsAre("A:a300.wav", "B:b700.wav", "A:a300.wav",
                                                    "B:b800.wav", "A:a500.wav"));
  const std::uint64_t b800At = startOf('B', b800);
  const std::uint64_t a500At = startOf('A', a500);
  EXPECT_NEAR(static_cast<double>(b800At), 45000, 500);
  EXPECT_NEAR(static_cast<double>(a500At), 60000, 500);
  // Each deck plays on its own device stream: deck A's opened first, deck B's second.
  ASSERT_EQ(sound.Recordings().size(), 2u);
  EXPECT_GT(heardLevel(1, b800At + 1000, 800), 0.4);
  EXPECT_LT(heardLevel(1, b800At + 1000, 700), 0.05);
  EXPECT_GT(heardLevel(0, a500At + 1000, 500), 0.4);
  EXPECT_LT(heardLevel(0, a500At + 1000, 300), 0.05);
  // Both decks' buttons and timers say what their channels do.
  EXPECT_EQ(buttons(deckA()), "-pSF");
  EXPECT_TRUE(form->Timer1.Enabled());
  EXPECT_EQ(buttons(deckB()), "P---");
  EXPECT_FALSE(form->Timer2.Enabled());
}

// A click on a missing entry of a loaded deck opens a box. While it is open, deck B's trigger
// plays deck A's track, deck A's trigger starts deck B's next, and deck A's track ends: deck A's
// list moves on to its next entry, which waits, loaded, for deck B's trigger. Answering the box
// leaves that entry ready to play.
TEST_F(HeldBox, AMissingEntryClickedLeavesPlayToWhatTheDeckHoldsWhenTheBoxIsAnswered) {
  const std::string a1 = tone("a1.wav", 10000, 300);
  const std::string a3 = tone("a3.wav", 10000, 500);
  for (const std::string& path : {a1, dir.File("missing.wav"), a3}) add('A', path);
  for (const std::string& path : {tone("b1.wav", 10000, 700), tone("b2.wav", 20000, 800)}) {
    add('B', path);
  }
  deckA().list->SetItemIndex(0);
  deckB().list->SetItemIndex(0);
  load('A');
  load('B');
  play('B');
  scheduler.advance(500);

  platform.boxOpenMs = {17500};
  deckA().list->SetItemIndex(1);
  load('A');

  EXPECT_EQ(platform.boxesCutShort, 0);
  EXPECT_THAT(startedTracks(), testing::ElementsAre("B:b1.wav", "A:a1.wav", "B:b2.wav"));
  ASSERT_NE(form->ChannelA, nullptr);
  EXPECT_EQ(form->ChannelA->FileName(), a3);
  EXPECT_FALSE(form->ChannelA->Playing());
  EXPECT_EQ(buttons(deckA()), "P---");
  EXPECT_FALSE(form->Timer1.Enabled());
  // Deck B's trigger starts it in turn.
  scheduler.advance(8000);
  EXPECT_THAT(startedTracks(),
              testing::ElementsAre("B:b1.wav", "A:a1.wav", "B:b2.wav", "A:a3.wav"));
}

// Opening a playlist file that is not there empties deck B's list and says so. While that box
// is open, deck A's tracks end under it: deck A plays its list on its own, over and over, as it
// does with deck B's list empty when the box is answered at once, and deck B stays empty.
TEST_F(HeldBox, AMissingPlaylistOpenedUnderAutoMixLeavesTheOtherDeckPlayingOn) {
  for (const std::string& path : {tone("a1.wav", 10000, 300), tone("a2.wav", 10000, 500)}) {
    add('A', path);
  }
  add('B', tone("b1.wav", 10000, 700));
  deckA().list->SetItemIndex(0);
  deckB().list->SetItemIndex(0);
  load('A');
  load('B');
  play('A');
  scheduler.advance(1000);

  platform.boxOpenMs = {25000};
  platform.openAnswers.push_back(dir.File("none.IPK"));
  form->BitBtn12->click();
  scheduler.advance(20000);

  EXPECT_EQ(platform.boxesCutShort, 0);
  EXPECT_THAT(platform.calls, testing::Contains(testing::HasSubstr(kPlaylistNotFoundMessage)));
  EXPECT_EQ(deckB().list->Count(), 0);
  EXPECT_THAT(startedTracks(),
              testing::ElementsAre("A:a1.wav", "A:a2.wav", "A:a1.wav", "A:a2.wav", "A:a1.wav"));
  EXPECT_NEAR(static_cast<double>(starts.back().atMs), 40000, 200);
  EXPECT_EQ(buttons(deckA()), "-pSF");
  EXPECT_TRUE(form->Timer1.Enabled());
  EXPECT_TRUE(deckB().channel == nullptr || !deckB().channel->Playing());
  EXPECT_EQ(buttons(deckB()), "----");
  EXPECT_FALSE(form->Timer2.Enabled());
}

// Deck A meets a missing entry while deck B's track ends and its list loads the next one: the
// channel deck B held is freed as soon as no engine event runs, and the scheduler runs no more
// callbacks under the box than the timers' own.
TEST_F(HeldBox, AChannelReplacedUnderABoxIsFreedWithoutKeepingTheSchedulerBusy) {
  form->CheckBox2->setChecked(false);
  form->CheckBox2Click(form);
  for (const std::string& path : {tone("a1.wav", 2000), dir.File("missing.wav")}) add('A', path);
  for (const std::string& path : {tone("b1.wav", 3000), tone("b2.wav", 3000)}) add('B', path);
  deckA().list->SetItemIndex(0);
  deckB().list->SetItemIndex(0);
  load('A');
  load('B');
  TDSMixerChannel* b1 = form->ChannelB;
  play('A');
  play('B');
  platform.boxOpenMs = {3000};

  scheduler.advance(6000);

  EXPECT_EQ(platform.boxesCutShort, 0);
  // Three seconds of the console's timers: housekeeping, refills and the rest, well under 300.
  EXPECT_GT(platform.callbacksUnderBoxes, 0u);
  EXPECT_LT(platform.callbacksUnderBoxes, 300u);
  EXPECT_NE(form->ChannelB, b1);
  EXPECT_EQ(form->mixer_02->Channels(), (std::vector<TDSMixerChannel*>{form->ChannelB}));
  EXPECT_EQ(scheduler.pendingCount(), 1u);  // Timer3 only: the decks wait, nothing else runs.
}

}  // namespace
}  // namespace turnova
