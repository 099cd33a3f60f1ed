#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace turnova {

// An area its owner draws on: OnPaint runs whenever the platform asks for a repaint.
class PaintBox : public QWidget {
 public:
  explicit PaintBox(QWidget* parent = nullptr);

  std::function<void(QObject* Sender, QPainter& canvas)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace turnova
