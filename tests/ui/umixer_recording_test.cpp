// Recording the set from the master panel's menu: what the decks play goes to the file, frame for
// frame; the clock keeps the time of day with a red mark meanwhile, the recording's length in its
// hint; "Sair" finishes the file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstring>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

class Recording : public DeckTest {
 protected:
  MenuItem* item(const char* name) { return form->findChild<MenuItem*>(QString::fromLatin1(name)); }
  QWidget* recordingMark() { return form->Panel10->findChild<QWidget*>("RecordingMark"); }

  // Deck A's device heard this, as 16-bit samples.
  std::vector<std::int16_t> heardByDeckA() const { return heardSince(sound.Recordings()[0], 0); }

  static std::vector<std::int16_t> readWav(const std::string& path) {
    // libsndfile wants the format field to be zero when opening for reading; it then detects the
    // type itself, so this reads the FLAC file too.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // gtest's ASSERT macros need a void function, so a failed open is reported above and an empty
    // vector returned.
    if (file == nullptr) return {};
    // Two samples per frame, as the recordings are stereo; the read below counts in frames, not
    // samples.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) * 2);
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
  }
};

TEST_F(Recording, TheMenuRecordsWhatTheDecksPlayFrameForFrame) {
  ASSERT_NE(item("GravarMixagem"), nullptr);
  EXPECT_EQ(item("GravarMixagem")->text(), QStringLiteral("Gravar mixagem..."));
  EXPECT_EQ(item("PararGravacao")->text(), QString::fromUtf8("Parar gravação"));
  EXPECT_FALSE(item("PararGravacao")->isEnabled());

  const std::string path = dir.File("set.wav");
  platform.saveAnswers.push_back(path);
  item("GravarMixagem")->trigger();
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].initialDirectory, platform.musicDir);
  EXPECT_THAT(platform.dialogs[0].filter, testing::HasSubstr("*.mp3"));
  EXPECT_TRUE(form->Recording());
  EXPECT_TRUE(item("PararGravacao")->isEnabled());

  addAndLoad('A', tone("a.wav", 3000, 440));
  play('A');
  scheduler.advance(1500);
  form->Timer3Timer(nullptr);
  // The time of day stays; the recording shows as a red mark, its length in the hint.
  EXPECT_EQ(form->Panel10->Caption(), QStringLiteral("12:00:00"));
  EXPECT_TRUE(recordingMark()->isVisibleTo(form->Panel10));
  EXPECT_EQ(recordingMark()->palette().color(QPalette::Window), QColor(Qt::red));
  // The writer's thread runs on its own clock: what it has written by now is some seconds.
  EXPECT_THAT(form->Panel10->toolTip().toStdString(),
              testing::AllOf(testing::StartsWith("Hora atual do Sistema\nGravando 00:00:0"),
                             testing::EndsWith(" em " + path)));

  item("PararGravacao")->trigger();
  EXPECT_FALSE(form->Recording());
  form->Timer3Timer(nullptr);
  EXPECT_EQ(form->Panel10->Caption(), QStringLiteral("12:00:00"));
  EXPECT_FALSE(recordingMark()->isVisibleTo(form->Panel10));
  EXPECT_EQ(form->Panel10->toolTip(), QStringLiteral("Hora atual do Sistema"));
  const auto recorded = readWav(path);
  const auto heard = heardByDeckA();
  ASSERT_EQ(recorded.size(), heard.size());
  EXPECT_TRUE(recorded == heard);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(Recording, SairFinishesTheFile) {
  const std::string path = dir.File("set.flac");
  ASSERT_TRUE(form->StartRecording(path));
  addAndLoad('A', tone("a.wav", 3000, 440));
  play('A');
  scheduler.advance(1000);
  form->BitBtn11Click(form);
  // Closing deletes the form later, through the event loop; running those deletes now destroys it
  // before the file is read.
  runDeferredDeletes();
  EXPECT_TRUE(form.isNull());
  const auto recorded = readWav(path);
  // The heard samples come from the sound backend, so they can still be read once the form is
  // gone.
  EXPECT_EQ(recorded, heardByDeckA());
  // 1000 ms at 44100 frames per second, two samples each, gives 88200.
  EXPECT_EQ(recorded.size(), 44100u * 2);
}

TEST_F(Recording, GravarMixagemAsksBeforeReplacingAnEarlierSet) {
  const std::string path = dir.File("set.wav");
  test::WriteBytes(path, {1, 2, 3});
  const std::string question =
      "okcancel[Quelmo Sistemas]: Arquivo de Gravação já Existe - Substitui-lo ??";
  // Cancel keeps the earlier set as it was.
  platform.saveAnswers.push_back(path);
  platform.okCancelAnswers.push_back(false);
  item("GravarMixagem")->trigger();
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), question), 1);
  EXPECT_FALSE(form->Recording());
  EXPECT_EQ(test::ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
  // OK replaces it.
  platform.saveAnswers.push_back(path);
  platform.okCancelAnswers.push_back(true);
  item("GravarMixagem")->trigger();
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), question), 2);
  EXPECT_TRUE(form->Recording());
  // A new file asks nothing.
  form->StopRecording();
  platform.saveAnswers.push_back(dir.File("new.wav"));
  item("GravarMixagem")->trigger();
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), question), 2);
  EXPECT_TRUE(form->Recording());
}

TEST_F(Recording, AFileThatCannotBeRecordedIsRefusedWithAMessage) {
  ASSERT_EQ(mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);
  for (const std::string& path :
       {dir.File("set.aiff"), dir.File("missing/set.wav"), dir.File("fifo.wav")}) {
    SCOPED_TRACE(path);
    platform.errors.clear();
    EXPECT_FALSE(form->StartRecording(path));
    EXPECT_FALSE(form->Recording());
    ASSERT_EQ(platform.errors.size(), 1u);
    EXPECT_THAT(platform.errors[0], testing::AnyOf(testing::HasSubstr("Formato de gravação"),
                                                   testing::HasSubstr("Não é possível gravar")));
  }
}

}  // namespace
}  // namespace turnova
