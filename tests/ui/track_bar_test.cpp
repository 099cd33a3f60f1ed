/*
 * Tests a slider control's contract as its callers see it: changes made from code leave its change
 * handler silent, while keyboard, wheel and mouse input run it. The tests send real Qt events to a
 * bar and then read back its position, a count of handler runs, or its drawn pixels. Pixel and
 * thumb checks use fractions of the bar's size, so they don't depend on the exact metrics of a
 * style. The remaining tests cover vertical direction, the highlighted selection and the two end
 * ticks.
 */
#include "ui/controls/track_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <optional>
#include <string>

#include "tests/ui/track_bar_marks.h"

namespace turnova {
namespace {

// Asks the style where it puts the thumb, from an option filled with the bar's current state.
// upsideDown has to follow Qt's own slider rule, which differs by orientation: a vertical slider
// normally has its maximum at the top, so there it is the negation of invertedAppearance. With the
// wrong value the rectangle would be mirrored to the other end.
QRect handleRect(TrackBar& bar) {
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = bar.orientation();
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.sliderPosition = bar.sliderPosition();
  option.sliderValue = bar.value();
  option.upsideDown = bar.orientation() == Qt::Horizontal
                          ? (bar.invertedAppearance() != (option.direction == Qt::RightToLeft))
                          : !bar.invertedAppearance();
  return bar.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar);
}

// Delivers the event synchronously, so its effect can be checked on return. The left button is the
// one reported as changed, while held is the state after the event: left for a press or a move,
// none for a release.
void sendMouse(TrackBar& bar, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, bar.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&bar, &event);
}

struct Move {
  std::string name;
  std::function<void(TrackBar&)> act;
};

// A horizontal bar 0..1000 with its thumb in the middle, shown so that it has its geometry,
// counting the runs of its change handler.
class TrackBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.setRange(0, 1000);
    bar.SetPosition(500);
    bar.setSingleStep(10);
    bar.setPageStep(100);
    bar.resize(300, 30);
    bar.show();
    bar.OnChange = [this](QObject* sender) {
      EXPECT_EQ(sender, &bar);
      ++changes;
    };
  }

  TrackBar bar{Qt::Horizontal};
  int changes = 0;
};

TEST_F(TrackBarTest, PositionsSetFromCodeNeverRunTheChangeHandler) {
  const Move moves[] = {
      {"SetPosition", [](TrackBar& b) { b.SetPosition(730); }},
      {"SetMax below the position", [](TrackBar& b) { b.SetMax(200); }},
      {"SetMin above the position", [](TrackBar& b) { b.SetMin(800); }},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    // The previous move may have narrowed the range, and 500 would be clamped in 0..200 or
    // 800..1000, so the range is restored before the position.
    bar.setRange(0, 1000);
    bar.SetPosition(500);
    changes = 0;
    move.act(bar);
    // Shows that the move really shifted the thumb, for example to 200 when the maximum drops to
    // 200; otherwise a count of zero would prove nothing.
    EXPECT_NE(bar.Position(), 500);
    EXPECT_EQ(changes, 0);
  }
}

// A user's move: what it does and where it leaves the thumb (from 500, line 10, page 100);
// a drag goes wherever the pointer takes it.
struct UserMove {
  std::string name;
  std::function<void(TrackBar&)> act;
  // Empty when no exact end position is expected; the test then checks just that the thumb left
  // 500.
  std::optional<int> position;
};

TEST_F(TrackBarTest, EveryMoveByTheUserRunsTheChangeHandler) {
  const UserMove moves[] = {
      {"arrow key", [](TrackBar& b) { QTest::keyClick(&b, Qt::Key_Right); }, 510},
      {"page key", [](TrackBar& b) { QTest::keyClick(&b, Qt::Key_PageDown); }, 400},
      {"wheel",
       [](TrackBar& b) {
         const QPointF at(b.width() / 2.0, b.height() / 2.0);
         QWheelEvent wheel(at, b.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(&b, &wheel);
       },
       std::nullopt},
      {"click beside the thumb",
       [](TrackBar& b) { QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(b.width() - 5, 15)); },
       600},
      {"drag of the thumb",
       [](TrackBar& b) {
         // Pressing on the thumb itself starts a drag; a press beside it would page instead, as in
         // the case above.
         const QPoint from = handleRect(b).center();
         sendMouse(b, QEvent::MouseButtonPress, from, Qt::LeftButton);
         sendMouse(b, QEvent::MouseMove, from + QPoint(60, 0), Qt::LeftButton);
         sendMouse(b, QEvent::MouseButtonRelease, from + QPoint(60, 0), Qt::NoButton);
       },
       std::nullopt},
  };
  for (const UserMove& move : moves) {
    SCOPED_TRACE(move.name);
    bar.SetPosition(500);
    changes = 0;
    move.act(bar);
    EXPECT_NE(bar.Position(), 500);
    if (move.position) {
      EXPECT_EQ(bar.Position(), *move.position);
    }
    // One gesture may run the handler more than once, so the count has a lower bound only.
    EXPECT_GE(changes, 1);
  }
}

TEST(VerticalTrackBar, HasItsMinimumAtTheTopAndDownRaisesThePosition) {
  TrackBar bar(Qt::Vertical);
  bar.setRange(-10000, 0);
  bar.SetPosition(-10000);
  bar.resize(30, 200);
  bar.show();
  // On a 200 pixel bar the thumb's centre must lie above row 50 at the minimum, and below row 150
  // once the position is 0.
  EXPECT_LT(handleRect(bar).center().y(), bar.height() / 4);

  int changes = 0;
  bar.OnChange = [&](QObject*) { ++changes; };
  bar.setSingleStep(1000);
  QTest::keyClick(&bar, Qt::Key_Down);
  EXPECT_EQ(bar.Position(), -9000);
  EXPECT_EQ(changes, 1);
  bar.SetPosition(0);
  EXPECT_GT(handleRect(bar).center().y(), bar.height() * 3 / 4);
}

TEST(TrackBarSelection, HighlightsTheBandBetweenSelStartAndSelEnd) {
  TrackBar bar(Qt::Vertical);
  bar.setRange(-10000, 0);
  bar.SetPosition(-10000);
  bar.resize(30, 200);
  // Both pictures are taken at the same position and size, so the pixels that differ come from the
  // selection.
  const QImage plain = bar.grab().toImage();
  bar.SetSelStart(-5000);
  const QImage banded = bar.grab().toImage();

  // Stays -1 if the pictures are identical, which fails the first check below.
  int firstChangedRow = -1;
  int lastChangedRow = -1;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      if (plain.pixel(x, y) == banded.pixel(x, y)) continue;
      if (firstChangedRow < 0) firstChangedRow = y;
      lastChangedRow = y;
    }
  }
  // From the middle (-5000) down to the bottom end (0), nothing above.
  EXPECT_GT(firstChangedRow, plain.height() * 2 / 5);
  EXPECT_LT(firstChangedRow, plain.height() * 3 / 5);
  EXPECT_GT(lastChangedRow, plain.height() * 4 / 5);
}

// Manual ticks mark the two ends of the range and nothing between, and stay at the ends when
// the range changes from code (a deck's position bar takes the length of each track it loads).
TEST(TrackBarManualTicks, MarkBothEndsOfTheRangeWhereverItGoes) {
  TrackBar bar(Qt::Horizontal);
  bar.resize(226, 20);
  bar.setRange(0, 10);
  bar.SetManualTicks(QSlider::TicksBelow);
  const struct {
    const char* name;
    std::function<void(TrackBar&)> act;
  } ranges[] = {
      {"as set up, 0..10", [](TrackBar&) {}},
      {"a track of four minutes", [](TrackBar& b) { b.SetMax(240000); }},
      {"a track of 1 ms", [](TrackBar& b) { b.SetMax(1); }},
      {"a range below zero", [](TrackBar& b) { b.setRange(-300, -100); }},
  };
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.name);
    range.act(bar);
    // Parks the thumb at the left end, away from the middle column that tickMarks samples as its
    // background.
    bar.SetPosition(bar.Min());
    const auto marks = tickMarks(bar);
    // Must stop the test on a mismatch, since front and back need a non-empty list.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_LT(marks.front().second, bar.width() / 8);
    EXPECT_GT(marks.back().first, bar.width() * 7 / 8);
  }
}

}  // namespace
}  // namespace turnova
