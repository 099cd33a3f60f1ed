/*
 * Extends QSlider so that its own setters do not run OnChange, and paints in layers: groove and
 * ticks, selection band, handle. Setters that can move the position go through fromCode(), whose
 * counter silences the valueChanged connection. Range changes come back through sliderChange(),
 * which spaces manual ticks anew.
 */
#include "ui/controls/track_bar.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <algorithm>

namespace turnova {

TrackBar::TrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  if (orientation == Qt::Vertical) {
    // QSlider has a vertical minimum at the bottom. The first call turns the picture over and the
    // second the keys and wheel; with only one of them the thumb would move against the key.
    setInvertedAppearance(true);
    setInvertedControls(true);
  }
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QSlider::valueChanged, this, [this] {
    if (codeChanges_ == 0) fire(OnChange, this);
  });
}

template <class Change>
void TrackBar::fromCode(Change&& change) {
  // valueChanged is delivered while change() still runs, so the count is above zero when the
  // connection checks it. Being a counter, it stays above zero when a nested call ends before the
  // outer one.
  ++codeChanges_;
  change();
  --codeChanges_;
}

void TrackBar::SetMin(int min) {
  // A minimum above the maximum pulls it up: 0..10 with a minimum of 20 becomes 20..20, and
  // QSlider moves the position to 20.
  fromCode([&] { setRange(min, std::max(min, maximum())); });
}

void TrackBar::SetMax(int max) {
  fromCode([&] { setRange(std::min(minimum(), max), max); });
}

void TrackBar::SetPosition(int position) {
  fromCode([&] { setValue(position); });
}

void TrackBar::SetSelStart(int position) {
  selStart_ = position;
  update();
}

void TrackBar::SetSelEnd(int position) {
  selEnd_ = position;
  update();
}

void TrackBar::SetManualTicks(TickPosition position) {
  manualTicks_ = true;
  setTickPosition(position);
  placeManualTicks();
}

// The style marks the minimum and then every interval up to the maximum: an interval of the
// whole range marks the two ends and nothing between.
void TrackBar::placeManualTicks() { setTickInterval(std::max(1, maximum() - minimum())); }

void TrackBar::sliderChange(SliderChange change) {
  // Catches range changes made directly on QSlider too, not just those from SetMin() and SetMax().
  if (manualTicks_ && change == SliderRangeChange) placeManualTicks();
  QSlider::sliderChange(change);
}

void TrackBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);
  // The handle is left out here and drawn last, so that the band covers the groove but not the
  // handle.
  option.subControls = QStyle::SC_SliderGroove;
  if (tickPosition() != NoTicks) option.subControls |= QStyle::SC_SliderTickmarks;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);

  // The two ends may come in either order and lie outside the range: 80 and 20 in a range of 0..50
  // give a band from 20 to 50.
  const int low = std::max(std::min(selStart_, selEnd_), minimum());
  const int high = std::min(std::max(selStart_, selEnd_), maximum());
  if (high > low) {
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int handleLength = horizontal ? handle.width() : handle.height();
    // The handle's centre cannot reach the groove's ends. A groove of 200 from pixel 0 with a
    // handle of 20 leaves a span of 180 starting at 10, so 50 in 0..100 lies at 10 + 90 = 100.
    const int span = (horizontal ? groove.width() : groove.height()) - handleLength;
    const int origin = (horizontal ? groove.left() : groove.top()) + handleLength / 2;
    auto pixel = [&](int v) {
      return origin +
             QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, option.upsideDown);
    };
    // When option.upsideDown is set the larger value has the smaller pixel, so the ends are
    // ordered again to keep b - a from going negative.
    const int a = std::min(pixel(low), pixel(high));
    const int b = std::max(pixel(low), pixel(high));
    const QRect band = horizontal ? QRect(a, groove.center().y() - 2, b - a, 5)
                                  : QRect(groove.center().x() - 2, a, 5, b - a);
    painter.fillRect(band, palette().color(QPalette::Highlight));
  }

  option.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

}  // namespace turnova
