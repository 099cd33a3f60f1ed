// Creating and closing the console, its timers, its exit button and the error display of its
// handlers.

#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/ui/console_fixture.h"
#include "ui/about.h"
#include "ui/guarded.h"

namespace turnova {
namespace {

using ConsoleLifeCycle = ConsoleTest;

// The form is already created by the fixture when the test body starts, so these are the values
// before any user action. The empty call list shows that creating it told the user nothing.
TEST_F(ConsoleLifeCycle, FormCreateGivesTheDeckStateItsInitialValues) {
  EXPECT_FALSE(form->FadedOutA);
  EXPECT_FALSE(form->FadedOutB);
  EXPECT_EQ(form->TimeModeA, 1);
  EXPECT_EQ(form->TimeModeB, 1);
  EXPECT_EQ(form->OutputDeviceIndex, 0);
  EXPECT_EQ(form->DefaultFrequencyA, 0);
  EXPECT_EQ(form->DefaultFrequencyB, 0);
  EXPECT_EQ(form->GraphA, DeckGraph{});
  EXPECT_EQ(form->GraphB, DeckGraph{});
  EXPECT_TRUE(platform.calls.empty());
}

TEST_F(ConsoleLifeCycle, TimersStartWithTheirIntervalsAndRunningStates) {
  // The timers are held by reference, so the checks read the form's own objects. Their order
  // matters: the trace below builds each name from the index plus one.
  const struct {
    Timer& timer;
    std::uint32_t interval;
    bool running;
  } timers[] = {{form->Timer1, 50, false},
                {form->Timer2, 50, false},
                {form->Timer3, 500, true},
                {form->Timer4, 50, false},
                {form->Timer5, 200, true}};
  for (std::size_t i = 0; i < std::size(timers); ++i) {
    SCOPED_TRACE("Timer" + std::to_string(i + 1));
    EXPECT_EQ(timers[i].timer.Interval(), timers[i].interval);
    EXPECT_EQ(timers[i].timer.Enabled(), timers[i].running);
  }
}

TEST_F(ConsoleLifeCycle, ATimerHandlerThatFailsIsShownAndTheTimerGoesOn) {
  // Timer3 is chosen because it already runs after creation, so replacing its handler is enough to
  // get a failing tick.
  form->Timer3.OnTimer = [] { throw std::runtime_error("tick failed"); };
  // Each step is one full interval of Timer3 and gives one tick. The second error proves that the
  // first exception neither stopped the timer nor escaped into the scheduler.
  scheduler.advance(500);
  scheduler.advance(500);
  EXPECT_EQ(platform.errors, (std::vector<std::string>{"tick failed", "tick failed"}));
  EXPECT_TRUE(form->Timer3.Enabled());
}

TEST_F(ConsoleLifeCycle, ClosingStopsTheDeckTimersAndFreesTheWindow) {
  // Both deck timers are off after creation, so they are started here to give the closing
  // something to stop.
  form->Timer1.SetEnabled(true);
  form->Timer2.SetEnabled(true);
  form->show();
  EXPECT_TRUE(form->close());
  // Closing does not destroy the window at once; its deletion is deferred. The pointer must still
  // be valid for the two timer checks that follow.
  ASSERT_FALSE(form.isNull());
  EXPECT_FALSE(form->Timer1.Enabled());
  EXPECT_FALSE(form->Timer2.Enabled());
  // From here on the form is gone and its pointer reads null, so nothing may be read through it.
  runDeferredDeletes();
  EXPECT_TRUE(form.isNull());
  // Nothing of the window runs any more.
  scheduler.advance(5000);
  // Timer3 and Timer5 run from creation on, so they too must have left the scheduler together with
  // the window.
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ConsoleLifeCycle, TheThreeMixersAreSetUpAlikeWithTheirDevicesClosed) {
  // The mixers serve the preview, deck A and deck B in this order, as the handlers in the next
  // test show.
  for (TDSMixer* mixer : {form->mixer_00.get(), form->mixer_01.get(), form->mixer_02.get()}) {
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->BitsPerSample(), 16);
    EXPECT_EQ(mixer->BufferLength(), 3000);
    EXPECT_EQ(mixer->NumChannels(), 2);
    EXPECT_EQ(mixer->Frequency(), 44100u);
    EXPECT_EQ(mixer->SegmentCount(), 12u);
    // Nothing is opened until a player first needs its device; only deck A's mixer has
    // listed the devices, for the master panel's output device menu.
    EXPECT_EQ(mixer->Devices() != nullptr, mixer == form->mixer_01.get());
    EXPECT_EQ(mixer->Output(), nullptr);
  }
}

TEST_F(ConsoleLifeCycle, ClosingFreesThePreviewThenDeckAThenDeckBBeforeTheMixersGo) {
  test::TempDir dir;
  const std::string track = dir.File("track.wav");
  // One second of stereo silence: 44100 frames of two samples. At two bytes a sample, 176400 bytes
  // are written.
  const std::vector<std::int16_t> silence(44100 * 2, 0);
  WriteWaveFile(track, PcmFormat(44100, 2, 16), silence.data(), silence.size() * 2);

  std::vector<std::string> stopped;
  // The returned handler copies the player's name but refers to the shared list. The name is a
  // parameter of the outer function and would be gone by the time a stop event arrives.
  auto record = [&](const char* player) {
    return [&stopped, player](TDSMixerChannel*) { stopped.push_back(player); };
  };
  form->mixer_00->OnStop = record("preview");
  form->mixer_01->OnStop = record("A");
  form->mixer_02->OnStop = record("B");
  // Deck B is loaded but stopped: it goes without a stop event.
  form->ChannelB = new TDSMixerChannel(*form->mixer_02, track);
  // The channels are created in the order B, A, preview, the reverse of the expected release, so
  // the recorded order cannot simply follow their creation.
  form->ChannelA = new TDSMixerChannel(*form->mixer_01, track);
  form->PreviewChannel = new TDSMixerChannel(*form->mixer_00, track);
  form->ChannelA->Play();
  form->PreviewChannel->Play();
  // This is long enough to get the two players going and well short of the track's one second. A
  // track that ended by itself could record a stop that closing did not cause.
  scheduler.advance(300);

  form->show();
  EXPECT_TRUE(form->close());
  EXPECT_EQ(stopped, (std::vector<std::string>{"preview", "A"}));
  // The channels are released by the closing itself, not by the later deletion, so the pointers
  // are already null while the form still exists.
  EXPECT_EQ(form->PreviewChannel, nullptr);
  EXPECT_EQ(form->ChannelA, nullptr);
  EXPECT_EQ(form->ChannelB, nullptr);
  // The mixers belong to the form and have to be read before the deferred deletion runs.
  for (TDSMixer* mixer : {form->mixer_00.get(), form->mixer_01.get(), form->mixer_02.get()}) {
    EXPECT_TRUE(mixer->Channels().empty());
  }
  runDeferredDeletes();
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(sound.RunningStreams(), 0u);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(ConsoleLifeCycle, SairClosesAndFreesTheWindow) {
  form->show();
  form->Timer1.SetEnabled(true);
  QTest::mouseClick(form->BitBtn11, Qt::LeftButton);
  ASSERT_FALSE(form.isNull());
  // The button hides the window at once, while the object lives on until the deferred deletes run.
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Timer1.Enabled());
  runDeferredDeletes();
  EXPECT_TRUE(form.isNull());
}

TEST_F(ConsoleLifeCycle, AnErrorLeavingAHandlerIsShownAndTheNextClickStillWorks) {
  int runs = 0;
  // The handler always throws. The wrapper has to catch the exception and pass its text to the
  // platform, since it must not travel through Qt's event handling.
  form->BitBtn13->OnClick = guarded(platform, [&](QObject*) {
    ++runs;
    throw std::runtime_error("Seleção Inválida");
  });
  form->show();
  QTest::mouseClick(form->BitBtn13, Qt::LeftButton);
  QTest::mouseClick(form->BitBtn13, Qt::LeftButton);
  // Counting the runs shows that the second click really reached the handler, rather than the
  // first error being shown twice.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(platform.errors, (std::vector<std::string>{"Seleção Inválida", "Seleção Inválida"}));
  EXPECT_TRUE(form->isVisible());
}

// A point of the crossfade panel where no child control lies.
QPoint backgroundOf(Panel& panel) {
  const QPoint point(160, 96);
  // A click on a child would go to that child first, so the test makes sure that the point is
  // still free if the panel's layout changes.
  EXPECT_EQ(panel.childAt(point), nullptr);
  return point;
}

TEST_F(ConsoleLifeCycle, TheCrossfadePanelOpensAFreshAboutBoxEachTime) {
  form->show();
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    const auto opened = modalsOpenedBy([&] {
      QTest::mouseClick(form->Panel11, Qt::LeftButton, {}, backgroundOf(*form->Panel11));
    });
    ASSERT_EQ(opened.size(), 1u);
    // The box outlives its modal run because its deletion is deferred, so its type can still be
    // checked here.
    ASSERT_FALSE(opened[0].isNull());
    EXPECT_NE(dynamic_cast<Tform_about*>(opened[0].data()), nullptr);
    // The box of this round is destroyed before the next one opens, so the second opening cannot
    // be showing the first box again.
    runDeferredDeletes();
    EXPECT_TRUE(opened[0].isNull());
  }
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_EQ(dynamic_cast<Tform_about*>(window), nullptr);
}

TEST_F(ConsoleLifeCycle, ClicksOnTheCrossfadePanelsControlsDoNotOpenTheAboutBox) {
  form->show();
  // The list's type is spelled out because the four controls are of different classes and share
  // only their QWidget base.
  for (QWidget* child : std::initializer_list<QWidget*>{form->Label31, form->TrackBar18,
                                                        form->Gauge1, form->SpeedButton1}) {
    SCOPED_TRACE(child->objectName().toStdString());
    // Qt hands a mouse event that a child ignores on to its parent, so a click on a label, for
    // example, could otherwise reach the panel and count as its own.
    const auto opened = modalsOpenedBy(
        [&] { QTest::mouseClick(child, Qt::LeftButton, {}, child->rect().center()); });
    EXPECT_TRUE(opened.empty());
  }
}

}  // namespace
}  // namespace turnova
