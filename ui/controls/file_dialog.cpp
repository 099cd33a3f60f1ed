/*
 * Shows the dialog that kind selects; a cancelled one leaves the previously accepted FileName
 * untouched.
 */
#include "ui/controls/file_dialog.h"

namespace turnova {

bool FileDialog::Execute(PlatformServices& platform) {
  const std::optional<std::string> chosen =
      kind == Kind::Open ? platform.openFileDialog(Options) : platform.saveFileDialog(Options);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

}  // namespace turnova
