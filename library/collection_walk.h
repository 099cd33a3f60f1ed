#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace turnova {

// A playable file found under a collection folder.
struct FoundFile {
  std::string Path;
  std::string Format;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
};

// What a walk of one folder found.
struct FolderWalk {
  std::vector<FoundFile> Files;
  // Folders that could not be read: what they held is not known, so it is not taken as removed.
  std::vector<std::string> Unreadable;
};

// Walks `folder` recursively: hidden files and folders are left out, symbolic links are
// followed, and a folder reached a second time (a link back up the tree, two links to one
// place) is not walked again. The files' sizes and modification times are asked for on a few
// threads of their own while the folders are read, so the files come in no particular order.
// `onUnreadable` hears each folder that cannot be read, with the reason; `onFound` hears the
// count found so far now and then; `cancelled` is asked between folders. All three are called
// on the calling thread.
FolderWalk WalkCollectionFolder(const std::string& folder,
                                const std::function<void(const std::string&)>& onUnreadable,
                                const std::function<void(std::int64_t)>& onFound,
                                const std::function<bool()>& cancelled);

}  // namespace turnova
