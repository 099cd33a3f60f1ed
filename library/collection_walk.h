#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace turnova {

// A playable file found under a collection folder.
struct FoundFile {
  std::string Path;
  std::string Format;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
};

// The files the caller of a walk holds already, asked from the walk's threads, from several at
// once.
class KnownFiles {
 public:
  virtual ~KnownFiles() = default;
  // Whether Holds answers at once. Until it does, the walk asks for its files' stamps all the
  // same and puts them to Holds later.
  virtual bool Ready() const = 0;
  // Whether the file at `path` is held with this size and modification time, so the walk need
  // not hand it over. May wait until Ready.
  virtual bool Holds(std::string_view path, std::int64_t size, std::int64_t modifiedNs) const = 0;
};

// What a walk of one folder found.
struct FolderWalk {
  // The files `known` did not hold as they are, in no particular order.
  std::vector<FoundFile> Files;
  // Folders that could not be read: what they held is not known, so it is not taken as removed.
  std::vector<std::string> Unreadable;
};

// Walks `folder` recursively: hidden files and folders are left out, symbolic links are
// followed, and a folder reached a second time (a link back up the tree, two links to one
// place) is not walked again. The files' sizes and modification times are asked for on a few
// threads of their own while the folders are read, and each file is put to `known` there.
// `onUnreadable` hears each folder that cannot be read, with the reason; `onFound` hears the
// count found so far now and then; `cancelled` is asked between folders. These three are called
// on the calling thread.
FolderWalk WalkCollectionFolder(const std::string& folder, const KnownFiles& known,
                                const std::function<void(const std::string&)>& onUnreadable,
                                const std::function<void(std::int64_t)>& onFound,
                                const std::function<bool()>& cancelled);

}  // namespace turnova
