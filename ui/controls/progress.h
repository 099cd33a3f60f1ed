#pragma once

#include <QProgressBar>
#include <QWidget>

namespace turnova {

// A progress bar with a position within a range; no text.
class ProgressBar : public QProgressBar {
 public:
  explicit ProgressBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  int Position() const { return value(); }
  void SetMin(int min) { setMinimum(min); }
  void SetMax(int max) { setMaximum(max); }
  // Clamped to the range, as a progress bar shows no more than full or empty.
  void SetPosition(int position);
  void SetColors(const QColor& bar, const QColor& background);
};

// A gauge: a bar filled from its minimum towards its maximum, optionally drawn as a gradient
// and with a text in its middle. In the text, "%d" stands for the progress as a percentage of
// the way from minimum to maximum ("%d%%" shows e.g. "42%").
class Gauge : public QWidget {
 public:
  explicit Gauge(Qt::Orientation orientation, QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Progress() const { return progress_; }
  void SetMinValue(int min);
  void SetMaxValue(int max);
  void SetProgress(int progress);
  void SetColors(const QColor& bar, const QColor& background);
  void SetGradient(bool gradient);
  QString Text() const { return text_; }
  void SetText(const QString& format);
  // The text as it is drawn.
  QString ShownText() const;
  int PercentDone() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Orientation orientation_;
  int min_ = 0;
  int max_ = 100;
  int progress_ = 0;
  QColor bar_;
  QColor background_;
  bool gradient_ = false;
  QString text_;
};

}  // namespace turnova
