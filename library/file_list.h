#pragma once

#include <string>
#include <vector>

#include "library/file_mask.h"

namespace turnova {

// The files of one directory that match a mask, in name order (see read_directory for which
// entries count as files). The list is read again whenever its directory or mask is set.
class FileList {
 public:
  void SetDirectory(const std::string& directory);
  const std::string& Directory() const { return directory_; }
  void SetMask(const std::string& mask);
  const std::string& Mask() const { return mask_.Text(); }
  // Both at once, read once.
  void Show(const std::string& directory, const std::string& mask);
  // Reads the directory again.
  void Update();
  // Empties the list until its directory or mask is set again.
  void Clear();

  int Count() const { return static_cast<int>(names_.size()); }
  const std::vector<std::string>& Names() const { return names_; }
  // Why the directory could not be read; empty when it could.
  const std::string& Error() const { return error_; }

 private:
  std::string directory_;
  FileMask mask_;
  std::vector<std::string> names_;
  std::string error_;
};

}  // namespace turnova
