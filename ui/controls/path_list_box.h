#pragma once

#include <string>

#include "ui/controls/list_box.h"

namespace turnova {

// A list of file paths. Each item keeps its path as the file system's bytes; its text is only
// how the path reads (name_text), so a name that is not UTF-8 comes back exactly as it went in.
class PathListBox : public ListBox {
 public:
  using ListBox::ListBox;

  void AddPath(const std::string& path);
  // The path of item `index`; empty when there is no such item.
  std::string Path(int index) const;

  // Paths go in as bytes only.
  void Add(const QString& text) = delete;
};

}  // namespace turnova
