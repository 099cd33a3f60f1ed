/*
 * Keeps the sorted names of one directory's matching files, together with the error of the last
 * read. The setters change the stored directory or mask and then go through Update, which empties
 * the previous result before it reads.
 */
#include "library/file_list.h"

#include "library/directory_reading.h"

namespace turnova {

void FileList::SetDirectory(const std::string& directory) {
  directory_ = directory;
  Update();
}

void FileList::SetMask(const std::string& mask) {
  mask_ = FileMask(mask);
  Update();
}

void FileList::Show(const std::string& directory, const std::string& mask) {
  directory_ = directory;
  mask_ = FileMask(mask);
  Update();
}

void FileList::Update() {
  names_.clear();
  error_.clear();
  // With no directory set, the list stays empty and reports no error.
  if (directory_.empty()) return;
  DirectoryContents contents;
  error_ = read_directory(
      directory_, false, [this](const std::string& name) { return mask_.Matches(name); }, contents);
  names_ = std::move(contents.files);
}

// The directory and mask stay, so a later Update brings the list back.
void FileList::Clear() {
  names_.clear();
  error_.clear();
}

}  // namespace turnova
