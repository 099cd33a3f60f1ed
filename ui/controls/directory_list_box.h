#pragma once

#include <QListWidget>
#include <string>

#include "library/directory_list.h"
#include "library/file_list.h"
#include "ui/controls/events.h"

namespace turnova {

// A directory list the user walks: the drive's root, the directories on the way down to the
// open directory, then that directory's subdirectories. The highlighted item (moved by a click
// or the arrow keys) is the list's directory: the linked file list lists it and OnChange runs.
// A double click or the right arrow opens the item, showing its own subdirectories.
class DirectoryListBox : public QListWidget {
 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  // Shows the drive mounted at `root` at its current directory (see DirectoryList::SetDrive)
  // and highlights that directory.
  void SetDrive(const std::string& root);
  // Opens `directory` and highlights it.
  void SetDirectory(const std::string& directory);
  // The highlighted directory.
  std::string Directory() const;

  // The file list that lists the highlighted directory with its own mask; none when null.
  void SetFileList(FileList* files) { files_ = files; }

  NotifyEvent OnChange;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void fill();
  void highlighted();

  DirectoryList model_;
  FileList* files_ = nullptr;
  std::string shown_;
};

}  // namespace turnova
