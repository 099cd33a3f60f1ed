#pragma once

#include <QSlider>

#include "ui/controls/events.h"

namespace turnova {

// A slider with a position, a range, an optional selection band and optional manual ticks.
// - A position set from code (SetPosition, or a range change that clamps the position) never
//   runs OnChange; every move by the user (drag, click beside the thumb, keys, wheel) does.
// - A vertical bar has its minimum at the top: Down and the wheel turned towards the user move
//   the thumb down and raise the position.
class TrackBar : public QSlider {
 public:
  explicit TrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  int Position() const { return value(); }
  void SetMin(int min);
  void SetMax(int max);
  void SetPosition(int position);

  // The highlighted band between SelStart and SelEnd (none when they are equal).
  int SelStart() const { return selStart_; }
  int SelEnd() const { return selEnd_; }
  void SetSelStart(int position);
  void SetSelEnd(int position);

  // Manual ticks: one mark at each end of the range, wherever the range goes.
  void SetManualTicks(TickPosition position);

  NotifyEvent OnChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void sliderChange(SliderChange change) override;

 private:
  template <class Change>
  void fromCode(Change&& change);

  void placeManualTicks();

  int codeChanges_ = 0;
  bool manualTicks_ = false;
  int selStart_ = 0;
  int selEnd_ = 0;
};

}  // namespace turnova
