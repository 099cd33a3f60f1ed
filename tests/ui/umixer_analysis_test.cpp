// What is known of a track's music, where the DJ looks: a deck's display (its tempo as it plays
// now and its key), the catalog row's hint, and the background analysis of the collection that
// fills them, its progress in the window "Biblioteca", while the decks play undisturbed.

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>

#include "analysis/track_analyser.h"
#include "library/collection_analysis.h"
#include "library/collection_scan.h"
#include "tests/ui/deck_fixture.h"
#include "tests/ui/library_console_fixture.h"
#include "ui/library_window.h"

namespace turnova {
namespace {

TrackAnalysis Known(double bpm, const char* key, bool fromTags = false) {
  TrackAnalysis analysis;
  analysis.Bpm = bpm;
  if (key != nullptr) analysis.Key = ParseKeyText(key);
  analysis.FromTags = fromTags;
  if (fromTags) analysis.AnalyserVersion = 0;
  return analysis;
}

// The deck's display, as drawn under its time.
QString DisplayText(const Tform_mixer& form, char deck) {
  return (deck == 'A' ? form.DisplayA : form.DisplayB)->Note();
}

class DeckTempoDisplay : public DeckTest {};

struct DisplayCase {
  const char* what;
  std::optional<TrackAnalysis> known;
  int frequency;  // the deck's slider; 0 leaves it at the file's rate
  const char* shown;
};

TEST_F(DeckTempoDisplay, ShowsTheTempoAsItPlaysNowAndTheKeyWithATagMarked) {
  const DisplayCase cases[] = {
      {"analysed, at the file's rate", Known(120, "Am"), 0, "120,00 BPM · 8A"},
      {"analysed, 10% faster", Known(120, "Am"), 48510, "132,00 BPM · 8A"},
      {"analysed, slower", Known(128, "C"), 33075, "96,00 BPM · 8B"},
      {"a tag stands in", Known(128, "C", true), 0, "128,00* BPM · 8B*"},
      {"the key alone", Known(0, "F#m"), 0, "11A"},
      {"the tempo alone", Known(174.5, nullptr), 0, "174,50 BPM"},
      {"nothing known", std::nullopt, 0, ""},
  };
  int n = 0;
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tone("t" + std::to_string(n++) + ".wav", 2000);
    if (c.known) analysis.table[path] = *c.known;
    addAndLoad('B', path);
    play('B');
    if (c.frequency != 0) {
      // The user's move of the slider, as the control runs its handler.
      form->TrackBar4->SetPosition(c.frequency);
      form->TrackBar4Change(form->TrackBar4);
    }
    EXPECT_EQ(DisplayText(*form, 'B'), QString::fromUtf8(c.shown));
    stop('B');
  }
}

TEST_F(DeckTempoDisplay, FollowsTheFrequencyWhilePlayingWithoutMovingAControl) {
  const std::string path = tone("a.wav", 5000);
  analysis.table[path] = Known(100, "Am");
  form->show();
  const QRect time = form->Label1->geometry(), display = form->DisplayA->geometry();
  addAndLoad('A', path);
  play('A');
  scheduler.advance(500);
  EXPECT_EQ(DisplayText(*form, 'A'), QStringLiteral("100,00 BPM · 8A"));
  // The frequency the channel plays at, whichever way it got there (here the channel itself).
  deckA().channel->SetFrequency(22050);
  scheduler.advance(100);
  EXPECT_EQ(DisplayText(*form, 'A'), QStringLiteral("50,00 BPM · 8A"));
  EXPECT_EQ(form->Label1->geometry(), time);
  EXPECT_EQ(form->DisplayA->geometry(), display);
  // The text is drawn: the display's pixels under the time differ from a display without it.
  const QImage drawn = form->DisplayA->grab().toImage();
  form->DisplayA->SetNote(QString());
  const QImage plain = form->DisplayA->grab().toImage();
  EXPECT_NE(drawn.copy(8, 44, 118, 12), plain.copy(8, 44, 118, 12));
  EXPECT_EQ(drawn.copy(130, 0, 90, 40), plain.copy(130, 0, 90, 40));
}

class CatalogHint : public LibraryConsoleTest {};

TEST_F(CatalogHint, NamesTheTempoAndKeyWhenKnownAndMarksATag) {
  files({"c/ALMA.MP3", "c/AMOR.MP3", "c/ROSA.MP3"});
  analysis.table[at("c/ALMA.MP3")] = Known(124.5, "Am");
  analysis.table[at("c/AMOR.MP3")] = Known(128, "C", true);
  captureTree();
  // The hint of the row of each file, as the grid's selection of the row sets it.
  const auto hintOf = [&](const char* name) {
    for (int row = 1; row < form->StringGrid1->RowCount(); ++row) {
      if (form->StringGrid1->Cells(1, row).trimmed() != QLatin1String(name)) continue;
      bool canSelect = true;
      form->StringGrid1SelectCell(form->StringGrid1, 1, row, canSelect);
      return form->StringGrid1->toolTip();
    }
    return QStringLiteral("(no row)");
  };
  EXPECT_EQ(hintOf("ALMA.MP3"),
            q(at("c/ALMA.MP3")) + QStringLiteral("\nBPM 124,5 · Tom A minor (8A)"));
  EXPECT_EQ(hintOf("AMOR.MP3"),
            q(at("c/AMOR.MP3")) + QStringLiteral("\nBPM 128,0* · Tom C major (8B)*\n* da etiqueta "
                                                 "do arquivo"));
  EXPECT_EQ(hintOf("ROSA.MP3"), q(at("c/ROSA.MP3")));
}

// The console over a real collection of three tracks, analysed in the background by a stand-in
// for the analysis: each track's tempo is in `tempos`, a "broken" one fails, and a track named
// "held" waits until `release` is set.
class BackgroundAnalysis : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    std::filesystem::create_directory(dir.File("music"));
    store = std::make_unique<CollectionStore>(dir.File("collection.sqlite"));
    known = std::make_unique<CollectionAnalysisSource>(*store);
    delete form.data();
    form = new Tform_mixer(
        ConsoleServices{scheduler, platform, sound, card, media, known.get(), store.get()});
    form->CollectionFile = store->Path();
  }
  void TearDown() override {
    release.set_value();
    delete form.data();
    known.reset();
    store.reset();
    DeckTest::TearDown();
  }

  std::string song(const std::string& name, double bpm, std::uint32_t ms = 1000) {
    const std::string path = tone("music/" + name, ms);
    tempos[path] = bpm;
    return path;
  }
  void scan() {
    store->AddFolder(dir.File("music"));
    std::atomic<bool> cancel{false};
    ScanCollection(*store, cancel, {[](const ScanProgress&) {}, [](const std::string&) {}});
  }
  void start(int workers = 1) {
    form->StartCollectionAnalysis(workers, [this](const std::string& path) {
      {
        std::lock_guard lock(mutex);
        order.push_back(path.substr(path.rfind('/') + 1));
      }
      if (path.find("held") != std::string::npos) released.wait();
      TrackAnalysis result;
      if (path.find("broken") != std::string::npos) {
        result.Failure = "o arquivo não pôde ser lido";
      } else {
        result.Bpm = tempos.at(path);
        result.Key = ParseKeyText("Am");
        result.Lufs = loudness.load();
      }
      return result;
    });
  }
  // Lets the workers end what they were given and hands their results to the window, again
  // until the collection has nothing left.
  void finish() {
    for (int round = 0; round < 20; ++round) {
      form->BackgroundAnalysis()->Service().WaitUntilIdle();
      scheduler.advance(AnalysisService::kDeliveryMs);
      if (!form->BackgroundAnalysis()->Progress().Running()) return;
    }
    FAIL() << "the analysis did not end";
  }
  std::vector<std::string> analysed() {
    std::lock_guard lock(mutex);
    return order;
  }

  std::unique_ptr<CollectionStore> store;
  std::unique_ptr<CollectionAnalysisSource> known;
  std::map<std::string, double> tempos;
  std::atomic<double> loudness{-14};
  std::mutex mutex;
  std::vector<std::string> order;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
};

TEST_F(BackgroundAnalysis, StoresEveryResultAndFailureAndTriesNoneAgain) {
  const std::string a = song("a.wav", 120), b = song("b.wav", 90);
  song("broken.wav", 0);
  scan();
  start();
  finish();
  ASSERT_TRUE(store->Track(a)->Analysis);
  EXPECT_DOUBLE_EQ(store->Track(a)->Analysis->Bpm, 120);
  EXPECT_DOUBLE_EQ(store->Track(b)->Analysis->Bpm, 90);
  EXPECT_EQ(store->Track(dir.File("music/broken.wav"))->Analysis->Failure,
            "o arquivo não pôde ser lido");
  EXPECT_TRUE(store->TracksToAnalyse().empty());
  const CollectionAnalysisProgress& progress = form->BackgroundAnalysis()->Progress();
  EXPECT_EQ(progress.Done, 3u);
  EXPECT_EQ(progress.Failed, 1u);
  // Another look (a scan that found nothing new) analyses nothing again.
  form->BackgroundAnalysis()->AnalyseCollection();
  form->BackgroundAnalysis()->Service().WaitUntilIdle();
  scheduler.advance(AnalysisService::kDeliveryMs);
  EXPECT_EQ(analysed().size(), 3u);
}

TEST_F(BackgroundAnalysis, ADecksTrackGoesFirstAndTheDeckShowsItsResult) {
  song("a-held.wav", 100);
  const std::string b = song("b.wav", 110), c = song("c.wav", 125);
  scan();
  start();
  // The only worker is held on the first track; the deck's track is loaded meanwhile.
  addAndLoad('A', c);
  EXPECT_EQ(DisplayText(*form, 'A'), QString());
  release.set_value();
  release = {};
  finish();
  const std::vector<std::string> order = analysed();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_LT(std::find(order.begin(), order.end(), "c.wav"),
            std::find(order.begin(), order.end(), "b.wav"));
  ASSERT_TRUE(deckA().analysis);
  EXPECT_DOUBLE_EQ(deckA().analysis->Bpm, 125);
  EXPECT_EQ(DisplayText(*form, 'A'), QStringLiteral("125,00 BPM · 8A"));
}

TEST_F(BackgroundAnalysis, ATrackNotYetPlayingTakesTheLevelOfItsResult) {
  const std::string a = song("a-held.wav", 120);
  scan();
  form->IgualarVolumes->setChecked(true);
  start();
  addAndLoad('A', a);
  EXPECT_EQ(deckA().channel->GainDb(), 0);
  loudness = -8;
  release.set_value();
  release = {};
  finish();
  // The default target is below the track's -8 LUFS: the deck is turned down to it.
  EXPECT_LT(deckA().channel->GainDb(), 0);
}

TEST_F(BackgroundAnalysis, ATrackOutsideTheCollectionIsAnalysedForItsDeck) {
  scan();
  start();
  const std::string elsewhere = tone("elsewhere.wav", 1000);
  tempos[elsewhere] = 140;
  addAndLoad('B', elsewhere);
  form->BackgroundAnalysis()->Service().WaitUntilIdle();
  scheduler.advance(AnalysisService::kDeliveryMs);
  EXPECT_EQ(DisplayText(*form, 'B'), QStringLiteral("140,00 BPM · 8A"));
  EXPECT_FALSE(store->Track(elsewhere));
}

TEST_F(BackgroundAnalysis, ATagStandsInUntilTheResultComes) {
  const std::string a = song("a-held.wav", 126);
  scan();
  CollectionTrack tagged = *store->Track(a);
  tagged.TagBpm = 125;
  tagged.TagKey = "Am";
  store->PutTrack(tagged);
  start();
  addAndLoad('A', a);
  EXPECT_EQ(DisplayText(*form, 'A'), QStringLiteral("125,00* BPM · 8A*"));
  release.set_value();
  release = {};
  finish();
  EXPECT_EQ(DisplayText(*form, 'A'), QStringLiteral("126,00 BPM · 8A"));
}

TEST_F(BackgroundAnalysis, TheBibliotecaShowsTheProgressAndTheResultsInItsColumns) {
  song("a-held.wav", 120);
  song("b.wav", 90);
  scan();
  form->Biblioteca1->trigger();
  ASSERT_NE(form->Biblioteca, nullptr);
  LibraryWindow& window = *form->Biblioteca;
  start();
  EXPECT_EQ(window.analysisStatus->text(), QStringLiteral("Analisando 0 de 2"));
  const auto cell = [&](const std::string& name, int column) {
    for (int row = 0; row < window.model->rowCount(); ++row) {
      if (window.model->Track(row).Path == dir.File("music/" + name))
        return window.model->data(window.model->index(row, column)).toString();
    }
    return QStringLiteral("(no row)");
  };
  EXPECT_EQ(cell("a-held.wav", CollectionTableModel::Bpm), QString());
  release.set_value();
  release = {};
  finish();
  EXPECT_EQ(window.analysisStatus->text(), QStringLiteral("2 faixas analisadas, 0 não analisadas"));
  EXPECT_EQ(cell("a-held.wav", CollectionTableModel::Bpm), QStringLiteral("120,0"));
  EXPECT_EQ(cell("b.wav", CollectionTableModel::Bpm), QStringLiteral("90,0"));
  EXPECT_EQ(cell("b.wav", CollectionTableModel::Key), QStringLiteral("A minor (8A)"));

  // A scan that finds a new track hands it to the analysis.
  song("c.wav", 100);
  window.refresh->click();
  form->CollectionScanner()->WaitForWorker();
  scheduler.advance(CollectionScan::kDeliveryIntervalMs);
  EXPECT_EQ(window.analysisStatus->text(), QStringLiteral("Analisando 0 de 1"));
  finish();
  EXPECT_EQ(window.analysisStatus->text(), QStringLiteral("1 faixas analisadas, 0 não analisadas"));
  EXPECT_DOUBLE_EQ(store->Track(dir.File("music/c.wav"))->Analysis->Bpm, 100);
}

// Two decks play while the analysis works on other threads, one of them held mid-track for the
// whole time and another analysing real files: every refill runs on time, so each deck's output
// is its file, sample for sample, from the first frame on, and no underrun is counted.
TEST_F(BackgroundAnalysis, TwoDecksPlayUndisturbedWhileTheCollectionIsAnalysed) {
  InitializeDecoders();
  for (int i = 0; i < 6; ++i) song("s" + std::to_string(i) + ".wav", 120, 3000);
  song("a-held.wav", 120, 3000);
  scan();
  std::vector<std::int16_t> fileA, fileB;
  const auto noise = [&](const std::string& name, std::vector<std::int16_t>& samples) {
    const auto bytes = test::NoiseBytes(std::size_t{20000} * 441 / 10 * 4, name.size());
    samples.resize(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return wav(name, 44100, 2, 16, bytes);
  };
  addAndLoad('A', noise("deck-a.wav", fileA));
  addAndLoad('B', noise("deck-bb.wav", fileB));
  form->StartCollectionAnalysis(2, [this](const std::string& path) {
    if (path.find("held") != std::string::npos) released.wait();
    return AnalyseFile(path);
  });
  play('A');
  play('B');
  for (int step = 0; step < 160; ++step) scheduler.advance(50);
  release.set_value();
  release = {};
  finish();
  EXPECT_EQ(form->BackgroundAnalysis()->Progress().Done, 7u);
  EXPECT_EQ(store->Track(dir.File("music/s0.wav"))->Analysis->Failure, "");

  int decksHeard = 0;
  for (const auto& recording : sound.Recordings()) {
    const auto heard = heardSince(recording, 0);
    if (heard.size() < 64) continue;
    for (const std::vector<std::int16_t>* file : {&fileA, &fileB}) {
      if (!std::equal(heard.begin(), heard.begin() + 64, file->begin())) continue;
      ++decksHeard;
      ASSERT_GE(heard.size(), 2u * 44100 * 8);
      ASSERT_LE(heard.size(), file->size());
      EXPECT_TRUE(std::equal(heard.begin(), heard.end(), file->begin()));
    }
  }
  EXPECT_EQ(decksHeard, 2);
  EXPECT_EQ(form->mixer_01->OutputUnderruns(), 0u);
  EXPECT_EQ(form->mixer_02->OutputUnderruns(), 0u);
}

}  // namespace
}  // namespace turnova
