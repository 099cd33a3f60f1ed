// The console's window on real sound (PortAudio into the private PulseAudio daemon) and real
// time: deck A plays in the room, cued to the headphones, and a song is previewed on them; the
// headphones' device is changed during the preview and the next song is previewed. Nothing
// crashes, the deck's copy follows the headphones to their new device, and the room hears the
// deck once. Two null sinks of the test's own stand for the two headphones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/portaudio_backend.h"
#include "platform/qt_scheduler.h"
#include "tests/engine/reader_test_support.h"
#include "tests/soundcard/test_sink.h"
#include "tests/tools/sink_recording.h"
#include "tests/ui/console_fixture.h"
#include "ui/UMIXER_deck.h"

namespace turnova {
namespace {

constexpr int kPeak = 8000;

// The last `ms` of a recording.
std::vector<std::int16_t> Last(const std::vector<std::int16_t>& heard, int ms) {
  const std::size_t samples = static_cast<std::size_t>(ms) * 441 / 10 * 2;
  return {heard.end() - static_cast<std::ptrdiff_t>(std::min(samples, heard.size())), heard.end()};
}

TEST(CueDeviceE2E, TheHeadphonesChangedDuringAPreviewTakeTheCuedDeckAlongAndCrashNothing) {
  if (!test::TestPulseRunning()) GTEST_SKIP() << "needs the private PulseAudio daemon";
  InitializeDecoders();
  test::TempDir dir;
  const std::string prefix = "turnova_cue_" + std::to_string(getpid()) + "_";
  test::NullSink first(prefix + "first");
  test::NullSink second(prefix + "second");
  ASSERT_TRUE(first.loaded() && second.loaded());
  const std::string conf = dir.File("headphones.conf");
  {
    std::ofstream out(conf);
    for (const test::NullSink* sink : {&first, &second}) {
      out << "pcm." << sink->name() << "_device {\n  type pulse\n  device " << sink->name()
          << "\n}\n";
    }
  }
  test::UseTestCard();
  setenv("ALSA_CONFIG_PATH", (std::string(std::getenv("ALSA_CONFIG_PATH")) + ":" + conf).c_str(),
         1);
  const std::string deckTrack = dir.File("deck.wav");
  test::WriteLeadInTone(deckTrack, 0, 20000, 1000, kPeak);
  const std::string song = dir.File("song.wav");
  test::WriteLeadInTone(song, 20000, 0, 1000, 0);

  test::MonitorRecording room(dir.File("room.raw"));
  test::MonitorRecording atFirst(dir.File("first.raw"), first.name());
  test::MonitorRecording atSecond(dir.File("second.raw"), second.name());
  ASSERT_TRUE(room.started() && atFirst.started() && atSecond.started()) << "parec is needed";
  const auto wait = [](int ms) { test::ProcessEventsUntil([] { return false; }, ms); };
  {
    QtScheduler scheduler;
    PortAudioBackend sound;
    RecordingPlatformServices platform;
    VirtualSoundCard card = TypicalSoundCard();
    FakeMediaControl media;
    QPointer<Tform_mixer> form =
        new Tform_mixer(ConsoleServices{scheduler, platform, sound, card, media});
    form->CheckBox2->setChecked(false);
    form->CheckBox2Click(form);
    ASSERT_TRUE(form->ChooseCueDevice(first.name() + "_device"));
    fire(form->PopupMenu5->OnPopup, form->PopupMenu5);
    form->PreEscutaA->trigger();
    const DeckRecord& deckA = form->deck(1);
    deckA.list->Add(QStringLiteral("deck.wav"));
    deckA.paths->AddPath(deckTrack);
    form->ListBox1Click(form);
    form->BitBtn2Click(form);
    // The catalog's one song, as a capture of it would leave it.
    form->CatalogEntries[1] = CatalogEntry{"1", dir.path(), "song.wav", song};
    form->StringGrid1->SetRowCount(2);
    form->StringGrid1->SetCell(1, 1, QStringLiteral("song.wav"));
    form->StringGrid1->SetRow(1);
    form->BitBtn21Click(form);
    wait(1500);
    ASSERT_TRUE(form->ChooseCueDevice(second.name() + "_device"));
    wait(300);
    form->BitBtn21Click(form);
    wait(2500);
    EXPECT_TRUE(platform.errors.empty()) << platform.errors.front();
    delete form.data();
  }
  test::LeaveTestCard();

  const test::HeardTone inTheRoom = test::MeasureTone(Last(room.Stop(), 1000), kPeak / 4);
  EXPECT_NEAR(inTheRoom.pitchHz, 1000, 2);
  // The deck once: its copy never joins it in the room.
  EXPECT_NEAR(inTheRoom.peak, kPeak, kPeak / 20);
  const test::HeardTone inTheSecond = test::MeasureTone(Last(atSecond.Stop(), 1000), kPeak / 4);
  EXPECT_NEAR(inTheSecond.pitchHz, 1000, 2);
  EXPECT_NEAR(inTheSecond.peak, kPeak, kPeak / 20);
  EXPECT_LT(inTheSecond.longestGapMs, 5);
  EXPECT_EQ(test::MeasureTone(Last(atFirst.Stop(), 1000), kPeak / 4).peak, 0)
      << "the first headphones no longer hear the deck";
}

}  // namespace
}  // namespace turnova
