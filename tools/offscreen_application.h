#pragma once

#include <QApplication>

namespace turnova::tool {

// The Qt application of the commands that run the console's own window: its widgets without a
// screen (offscreen, unless QT_QPA_PLATFORM names another platform).
class OffscreenApplication {
 public:
  OffscreenApplication();
  OffscreenApplication(const OffscreenApplication&) = delete;
  OffscreenApplication& operator=(const OffscreenApplication&) = delete;

 private:
  // Qt keeps referring to the argument count and vector, so they live as long as it does.
  int argc_ = 1;
  char name_[13] = "turnova-tool";
  char* argv_[2] = {name_, nullptr};
  QApplication application_;
};

}  // namespace turnova::tool
