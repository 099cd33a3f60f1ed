// Creating and closing the console, its timers, its exit button and the error display of its
// handlers.

#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

#include "tests/ui/console_fixture.h"
#include "ui/about.h"
#include "ui/guarded.h"

namespace turnova {
namespace {

using ConsoleLifeCycle = ConsoleTest;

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
  form->Timer3.OnTimer = [] { throw std::runtime_error("tick failed"); };
  scheduler.advance(500);
  scheduler.advance(500);
  EXPECT_EQ(platform.errors, (std::vector<std::string>{"tick failed", "tick failed"}));
  EXPECT_TRUE(form->Timer3.Enabled());
}

TEST_F(ConsoleLifeCycle, ClosingStopsTheDeckTimersAndFreesTheWindow) {
  form->Timer1.SetEnabled(true);
  form->Timer2.SetEnabled(true);
  form->show();
  EXPECT_TRUE(form->close());
  ASSERT_FALSE(form.isNull());
  EXPECT_FALSE(form->Timer1.Enabled());
  EXPECT_FALSE(form->Timer2.Enabled());
  runDeferredDeletes();
  EXPECT_TRUE(form.isNull());
  // Nothing of the window runs any more.
  scheduler.advance(5000);
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ConsoleLifeCycle, SairClosesAndFreesTheWindow) {
  form->show();
  form->Timer1.SetEnabled(true);
  QTest::mouseClick(form->BitBtn11, Qt::LeftButton);
  ASSERT_FALSE(form.isNull());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Timer1.Enabled());
  runDeferredDeletes();
  EXPECT_TRUE(form.isNull());
}

TEST_F(ConsoleLifeCycle, AnErrorLeavingAHandlerIsShownAndTheNextClickStillWorks) {
  int runs = 0;
  form->BitBtn13->OnClick = guarded(platform, [&](QObject*) {
    ++runs;
    throw std::runtime_error("Seleção Inválida");
  });
  form->show();
  QTest::mouseClick(form->BitBtn13, Qt::LeftButton);
  QTest::mouseClick(form->BitBtn13, Qt::LeftButton);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(platform.errors, (std::vector<std::string>{"Seleção Inválida", "Seleção Inválida"}));
  EXPECT_TRUE(form->isVisible());
}

// A point of the crossfade panel where no child control lies.
QPoint backgroundOf(Panel& panel) {
  const QPoint point(160, 96);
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
    ASSERT_FALSE(opened[0].isNull());
    EXPECT_NE(dynamic_cast<Tform_about*>(opened[0].data()), nullptr);
    runDeferredDeletes();
    EXPECT_TRUE(opened[0].isNull());
  }
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_EQ(dynamic_cast<Tform_about*>(window), nullptr);
}

TEST_F(ConsoleLifeCycle, ClicksOnTheCrossfadePanelsControlsDoNotOpenTheAboutBox) {
  form->show();
  for (QWidget* child : std::initializer_list<QWidget*>{form->Label31, form->TrackBar18,
                                                        form->Gauge1, form->SpeedButton1}) {
    SCOPED_TRACE(child->objectName().toStdString());
    const auto opened = modalsOpenedBy(
        [&] { QTest::mouseClick(child, Qt::LeftButton, {}, child->rect().center()); });
    EXPECT_TRUE(opened.empty());
  }
}

}  // namespace
}  // namespace turnova
