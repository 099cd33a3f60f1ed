// What --stats prints as the console closes, on the real window over virtual seams.

#include "app/console_stats.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

class ConsoleStatsTest : public DeckTest {};

TEST_F(ConsoleStatsTest, NamesTheUnderrunsAndWhatEachDecksDisplayShows) {
  const std::string a = tone("a.wav", 3000);
  TrackAnalysis known;
  known.Bpm = 120;
  known.Key = ParseKeyText("Am");
  // The result goes in under the file's own path before the deck loads it, so the display has a
  // tempo and a key to show: 120 is printed with a decimal comma, and A minor as 8A.
  analysis.table[a] = known;
  addAndLoad('A', a);
  play('A');
  scheduler.advance(500);
  EXPECT_EQ(ConsoleStats(*form), "underruns=0\ndeckA=120,00 BPM · 8A\ndeckB=\nanalysis=\n");
}

TEST_F(ConsoleStatsTest, PrintsThemOnceAsTheConsoleClosesWhileTheDecksHoldTheirTracks) {
  const std::string a = tone("a.wav", 3000);
  analysis.table[a] = TrackAnalysis{};
  // With no key set, the deck's line ends after the tempo, with no separator.
  analysis.table[a].Bpm = 90;
  addAndLoad('A', a);
  new ConsoleStatsOnClose(*form);
  testing::internal::CaptureStdout();
  QCloseEvent close;
  QCoreApplication::sendEvent(form, &close);
  // The second close must print nothing: the expected output holds the four lines just once.
  QCoreApplication::sendEvent(form, &close);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "underruns=0\ndeckA=90,00 BPM\ndeckB=\nanalysis=\n");
}

}  // namespace
}  // namespace turnova
