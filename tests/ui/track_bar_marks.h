#pragma once

#include <QImage>
#include <utility>
#include <vector>

#include "ui/controls/track_bar.h"

namespace turnova {

// The runs of columns that carry a mark in the band just above the bar's bottom edge, where the
// style draws the ticks below the groove; each run is (first column, last column).
inline std::vector<std::pair<int, int>> tickMarks(TrackBar& bar) {
  const QImage image = bar.grab().toImage();
  const int row = image.height() - 3;
  const QRgb background = image.pixel(image.width() / 2, row);
  std::vector<std::pair<int, int>> marks;
  for (int x = 0; x < image.width(); ++x) {
    if (image.pixel(x, row) == background) continue;
    if (!marks.empty() && marks.back().second == x - 1) {
      marks.back().second = x;
    } else {
      marks.emplace_back(x, x);
    }
  }
  return marks;
}

}  // namespace turnova
