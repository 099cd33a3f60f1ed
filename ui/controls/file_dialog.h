#pragma once

#include <string>

#include "platform/platform_services.h"

namespace turnova {

// A file dialog kept for the whole run: its settings, and the file the user last accepted.
struct FileDialog {
  enum class Kind { Open, Save };

  Kind kind = Kind::Open;
  FileDialogOptions Options;
  std::string FileName;

  // Shows the dialog; true when the user accepted a file, which FileName then holds.
  bool Execute(PlatformServices& platform);
};

}  // namespace turnova
