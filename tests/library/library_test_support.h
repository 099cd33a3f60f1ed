#pragma once

#include <string>

namespace turnova::test {

// Writes `bytes` to `path`, making the directories on the way.
void MakeFile(const std::string& path, const std::string& bytes = {});
// The whole file as bytes.
std::string ReadText(const std::string& path);

// A fresh folder for a generated tree, removed with everything in it when the object goes.
// It lies in memory (/dev/shm) where there is such a place: trees of thousands of entries
// come and go there in a moment.
class ScratchTree {
 public:
  ScratchTree();
  ~ScratchTree();
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// While it lives, the file system judges this thread as an ordinary user, so permissions
// apply even when the tests run as root. The folders it works in must be open to others.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser();
  ~AsOrdinaryUser();
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  bool switched_ = false;
};

}  // namespace turnova::test
