// Memory that runs out while a playlist opens: whatever allocation fails, the deck's visible list
// and its path list hold the same songs and the counter says how many.

#include <gtest/gtest.h>

#include <QListWidgetItem>

#include "tests/ui/failing_allocation.h"
#include "tests/ui/library_console_fixture.h"

namespace turnova {
namespace {

class DeckListAllocation : public LibraryConsoleTest {};

// Each song takes one list item in each list; every such allocation is made to fail in turn.
TEST_F(DeckListAllocation, AFailureLeavesTheListsAndTheCounterInStep) {
  std::string list;
  for (const char* song : {"m/one.mp3", "m/two.mp3", "m/three.mp3"}) list += at(song) + "\r\n";
  test::MakeFile(at("set.IPK"), list);
  int failures = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    form->BitBtn17Click(form->BitBtn17);
    bool failed = false;
    {
      const test::FailingAllocation failing(sizeof(QListWidgetItem), nth);
      form->OpenStartPlaylists({at("set.IPK")});
      failed = failing.Failed();
    }
    const int songs = form->ListBox1->Count();
    EXPECT_EQ(form->ListBox3->Count(), songs);
    EXPECT_EQ(form->Panel12->Caption(),
              QString::fromStdString(std::string(6 - std::to_string(songs).size(), '0') +
                                     std::to_string(songs) + " músicas"));
    if (!failed) {
      EXPECT_EQ(songs, 3);
      break;
    }
    ++failures;
  }
  // At least the six list items failed, one after the other.
  EXPECT_GE(failures, 6);
}

}  // namespace
}  // namespace turnova
