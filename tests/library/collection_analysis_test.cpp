// The collection's background analysis on a real SQLite file, with a stand-in for the analysis
// of a file: batches handed to the workers, each result stored and counted, a failure stored so
// it is not tried again, a track outside the collection analysed but not stored, a collection
// that stops taking results, and a read-only one.
#include "library/collection_analysis.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/virtual_scheduler.h"
#include "tests/library/library_test_support.h"

namespace turnova {
namespace {

class CollectionAnalysisTest : public ::testing::Test {
 protected:
  std::string database() const { return scratch_.path() + "/collection.sqlite"; }
  void tracks(CollectionStore& store, int count) {
    for (int i = 0; i < count; ++i) {
      CollectionTrack track;
      track.Path = "/m/" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                   (i % 9 == 4 ? "-bad.mp3" : ".mp3");
      track.Format = "MP3";
      store.PutTrack(track);
    }
  }
  // Tracks named "-bad" cannot be analysed; the others are at 120 BPM.
  AnalysisService::Analyse analyse() {
    return [this](const std::string& path) {
      ++calls_;
      TrackAnalysis result;
      if (path.find("-bad") != std::string::npos)
        result.Failure = "o arquivo não tem áudio";
      else
        result.Bpm = 120;
      return result;
    };
  }
  // Lets the workers end what they hold and delivers it, until the run ends (a bounded number
  // of rounds).
  void finish(CollectionAnalysis& run) {
    for (int round = 0; round < 50 && run.Progress().Running(); ++round) {
      run.Service().WaitUntilIdle();
      scheduler_.advance(AnalysisService::kDeliveryMs);
    }
  }

  test::ScratchTree scratch_;
  VirtualScheduler scheduler_;
  std::atomic<int> calls_{0};
};

TEST_F(CollectionAnalysisTest, StoresEveryResultAFailureTooAndCountsTheProgress) {
  CollectionStore store(database());
  tracks(store, 20);
  std::vector<std::string> told;
  CollectionAnalysis run(store, scheduler_,
                         {nullptr,
                          [&](const CollectionAnalysisProgress& progress) {
                            told.push_back(AnalysisProgressText(progress));
                          }},
                         1, analyse());
  run.AnalyseCollection();
  EXPECT_EQ(told.front(), "Analisando 0 de 20");
  // One worker is given a batch at a time, not the whole collection.
  run.Service().WaitUntilIdle();
  EXPECT_EQ(calls_.load(), static_cast<int>(CollectionAnalysis::kTracksPerWorker));
  finish(run);
  EXPECT_EQ(told.back(), "18 faixas analisadas, 2 não analisadas");
  EXPECT_EQ(calls_.load(), 20);
  EXPECT_EQ(store.CountTracksToAnalyse(), 0);
  EXPECT_EQ(store.Track("/m/04-bad.mp3")->Analysis->Failure, "o arquivo não tem áudio");
  EXPECT_EQ(store.Track("/m/05.mp3")->Analysis->Bpm, 120);

  // Looking again (after a scan that found nothing new) analyses nothing.
  run.AnalyseCollection();
  finish(run);
  EXPECT_EQ(calls_.load(), 20);
  // A new track starts a new count.
  CollectionTrack added;
  added.Path = "/m/new.mp3";
  store.PutTrack(added);
  run.AnalyseCollection();
  EXPECT_EQ(told.back(), "Analisando 0 de 1");
  finish(run);
  EXPECT_EQ(calls_.load(), 21);
}

TEST_F(CollectionAnalysisTest, ATrackOutsideTheCollectionIsAnalysedFirstButNotCounted) {
  CollectionStore store(database());
  tracks(store, 2);
  std::vector<std::string> analysed;
  CollectionAnalysis run(
      store, scheduler_,
      {[&](const std::string& path, const TrackAnalysis&) { analysed.push_back(path); }, nullptr},
      1, analyse());
  run.AnalyseFirst("/elsewhere/deck.mp3");
  run.AnalyseCollection();
  finish(run);
  run.Service().WaitUntilIdle();
  scheduler_.advance(AnalysisService::kDeliveryMs);
  EXPECT_EQ(analysed.size(), 3u);
  EXPECT_NE(std::find(analysed.begin(), analysed.end(), "/elsewhere/deck.mp3"), analysed.end());
  EXPECT_EQ(run.Progress().Done, 2u);
  EXPECT_EQ(run.Progress().Total, 2u);
  EXPECT_FALSE(store.Track("/elsewhere/deck.mp3"));
}

TEST_F(CollectionAnalysisTest, ACollectionThatStopsTakingResultsStopsTheAnalysisAndSaysWhy) {
  CollectionStore store(database());
  tracks(store, 20);
  CollectionAnalysis run(store, scheduler_, {}, 1, analyse());
  run.AnalyseCollection();
  ASSERT_EQ(sqlite3_exec(store.Connection(), "DROP TABLE analysis", nullptr, nullptr, nullptr),
            SQLITE_OK);
  finish(run);
  EXPECT_FALSE(run.Progress().Running());
  EXPECT_FALSE(run.Progress().Stopped.empty());
  EXPECT_EQ(AnalysisProgressText(run.Progress()).rfind("Análise interrompida: ", 0), 0u);
  // Nothing more is handed out once results cannot be kept.
  run.Service().WaitUntilIdle();
  EXPECT_EQ(calls_.load(), static_cast<int>(CollectionAnalysis::kTracksPerWorker));
}

TEST_F(CollectionAnalysisTest, AReadOnlyCollectionIsNotAnalysed) {
  {
    CollectionStore first(database());
    tracks(first, 3);
  }
  CollectionStore holder(database());
  ASSERT_EQ(sqlite3_exec(holder.Connection(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  CollectionStore readOnly(database(), 20);
  ASSERT_TRUE(readOnly.ReadOnly());
  CollectionAnalysis run(readOnly, scheduler_, {}, 1, analyse());
  run.AnalyseCollection();
  run.Service().WaitUntilIdle();
  EXPECT_FALSE(run.Progress().Running());
  EXPECT_EQ(calls_.load(), 0);
  sqlite3_exec(holder.Connection(), "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace turnova
