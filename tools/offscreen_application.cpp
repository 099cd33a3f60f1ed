#include "tools/offscreen_application.h"

namespace turnova::tool {

namespace {

// Chooses the platform before the application starts.
int& ChooseOffscreen(int& argc) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return argc;
}

}  // namespace

OffscreenApplication::OffscreenApplication() : application_(ChooseOffscreen(argc_), argv_) {}

}  // namespace turnova::tool
