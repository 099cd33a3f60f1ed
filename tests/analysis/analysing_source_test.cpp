#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "analysis/track_analyser.h"
#include "engine/audioio.h"
#include "tests/analysis/chord_signal.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

class AnalysingSource : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeDecoders(); }
  static void TearDownTestSuite() { ReleaseDecoders(); }

  // Rewrites the file with a chord of `notes`, of the same length, and gives it back its time
  // of change, or moves that time one second on.
  void Rewrite(const std::vector<int>& notes, bool keepTime) {
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);
    test::WriteChordWave(file_, notes, 22050, 1, 0.0, 6.0);
    timespec times[2] = {before.st_atim, before.st_mtim};
    if (!keepTime) times[1].tv_sec += 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
  }

  test::TempDir dir_;
  std::string file_ = dir_.File("song.wav");
};

TEST_F(AnalysingSource, AnalysesATrackOnceAndAgainWhenTheFileChanges) {
  test::WriteChordWave(file_, test::kAMinorTriad, 22050, 1, 0.0, 6.0);
  AnalysingTrackSource source;
  const std::optional<TrackAnalysis> first = source.Lookup(file_);
  ASSERT_TRUE(first && first->Key);
  EXPECT_EQ(KeyName(*first->Key), "A minor");

  // E major's triad in a file of the same size and time: the remembered result stands.
  Rewrite({52, 56, 59}, true);
  const std::optional<TrackAnalysis> remembered = source.Lookup(file_);
  ASSERT_TRUE(remembered && remembered->Key);
  EXPECT_EQ(KeyName(*remembered->Key), "A minor");

  // Changed later: analysed anew.
  Rewrite({52, 56, 59}, false);
  const std::optional<TrackAnalysis> fresh = source.Lookup(file_);
  ASSERT_TRUE(fresh && fresh->Key);
  EXPECT_EQ(KeyName(*fresh->Key), "E major");
}

TEST_F(AnalysingSource, GivesAFileThatCannotBeAnalysedItsReasonAndServesThreadsAtOnce) {
  test::WriteChordWave(file_, test::kAMinorTriad, 22050, 1, 0.0, 3.0);
  const std::string missing = dir_.File("missing.mp3");
  AnalysingTrackSource source;
  std::vector<std::optional<TrackAnalysis>> found(8);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < found.size(); ++i) {
      threads.emplace_back([&, i] { found[i] = source.Lookup(i % 2 == 0 ? file_ : missing); });
    }
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    ASSERT_TRUE(found[i]);
    if (i % 2 == 0) {
      EXPECT_EQ(found[i]->Failure, "");
      ASSERT_TRUE(found[i]->Key);
      EXPECT_EQ(KeyName(*found[i]->Key), "A minor");
    } else {
      EXPECT_NE(found[i]->Failure, "");
    }
  }
}

}  // namespace
}  // namespace turnova
