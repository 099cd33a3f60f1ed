/*
 * Shows progress in two ways: ProgressBar adds clamping and colours to Qt's bar, while Gauge
 * paints itself from its range, progress and colours. Gauge's setters keep min_ <= progress_ <=
 * max_, which the percentage and the fill rely on. Changes of range or look wait for the next
 * paint event, but new progress is painted at once.
 */
#include "ui/controls/progress.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "ui/controls/look.h"

namespace turnova {

ProgressBar::ProgressBar(Qt::Orientation orientation, QWidget* parent) : QProgressBar(parent) {
  setOrientation(orientation);
  setTextVisible(false);
  // A new QProgressBar holds a value below its minimum, meaning not started; this puts Position()
  // inside the range.
  setValue(minimum());
}

void ProgressBar::SetPosition(int position) {
  // QProgressBar ignores a value outside its range and would stay where it was; clamped, 120 in
  // 0..100 shows full.
  setValue(std::clamp(position, minimum(), maximum()));
}

void ProgressBar::SetColors(const QColor& bar, const QColor& background) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Highlight, bar);
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Window, background);
  setPalette(palette);
}

Gauge::Gauge(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      orientation_(orientation),
      bar_(colors::kNavy),
      background_(colors::kWhite) {}

void Gauge::SetMinValue(int min) {
  min_ = min;
  // A minimum above the maximum pulls it up, as clamp needs ordered bounds: 0..100 with a minimum
  // of 150 becomes 150..150, progress 150.
  max_ = std::max(max_, min_);
  progress_ = std::clamp(progress_, min_, max_);
  update();
}

void Gauge::SetMaxValue(int max) {
  max_ = max;
  min_ = std::min(min_, max_);
  progress_ = std::clamp(progress_, min_, max_);
  update();
}

void Gauge::SetProgress(int progress) {
  progress_ = std::clamp(progress, min_, max_);
  // The gauge is watched while long work runs on the main thread: it repaints at once.
  repaint();
}

void Gauge::SetColors(const QColor& bar, const QColor& background) {
  bar_ = bar;
  background_ = background;
  update();
}

void Gauge::SetGradient(bool gradient) {
  gradient_ = gradient;
  update();
}

void Gauge::SetText(const QString& format) {
  text_ = format;
  update();
}

int Gauge::PercentDone() const {
  if (max_ == min_) return 0;
  // Widening keeps the product by 100 from overflowing int. The division truncates: 2 in 0..3
  // gives 66.
  return static_cast<int>((static_cast<long long>(progress_) - min_) * 100 / (max_ - min_));
}

QString Gauge::ShownText() const {
  QString shown = text_;
  shown.replace(QStringLiteral("%d"), QString::number(PercentDone()));
  shown.replace(QStringLiteral("%%"), QStringLiteral("%"));
  return shown;
}

void Gauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inside = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(rect(), background_);
  const double fraction = max_ == min_ ? 0.0 : double(progress_ - min_) / double(max_ - min_);
  QRect filled = inside;
  if (orientation_ == Qt::Horizontal) {
    filled.setWidth(static_cast<int>(inside.width() * fraction));
  } else {
    // A vertical bar grows upwards, so only its top edge moves: with rows 1 to 100 and a fraction
    // of 0.25 the top is 101 - 25 = 76. At 0 the top lies below the bottom and nothing is filled.
    filled.setTop(inside.bottom() + 1 - static_cast<int>(inside.height() * fraction));
  }
  if (gradient_) {
    // The gradient spans the whole inner area, so a growing bar uncovers more of it instead of
    // stretching it.
    QLinearGradient gradient(
        inside.topLeft(), orientation_ == Qt::Horizontal ? inside.topRight() : inside.bottomLeft());
    gradient.setColorAt(0, bar_.lighter(160));
    gradient.setColorAt(1, bar_);
    painter.fillRect(filled, gradient);
  } else {
    painter.fillRect(filled, bar_);
  }
  painter.setPen(palette().color(QPalette::Dark));
  // drawRect's outline reaches one pixel past the given width and height, hence the reduction.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QString shown = ShownText();
  if (!shown.trimmed().isEmpty()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(inside, Qt::AlignCenter, shown);
  }
}

}  // namespace turnova
