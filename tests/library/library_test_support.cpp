/*
 * Makes and reads the files of the library tests, gives them scratch folders and can lower the
 * thread's file-system rights for a time. The two classes work by scope: a destructor deletes the
 * tree or gives the rights back, so a test chooses the moment by where it ends a block.
 */
#include "tests/library/library_test_support.h"

#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace turnova::test {

void MakeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScratchTree::ScratchTree() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "turnova-tree.XXXXXX").string();
  // mkdtemp overwrites the six X in place, so pattern then holds the folder's real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchTree::~ScratchTree() {
  std::error_code ignored;
  // The overload with an error code reports file-system errors without throwing, as an exception
  // leaving a destructor would end the program.
  std::filesystem::remove_all(path_, ignored);
}

// Root's file-system capabilities go while its file-system user is another one.
AsOrdinaryUser::AsOrdinaryUser() {
  if (geteuid() == 0) {
    setfsuid(65534);
    // Without root nothing is changed, and the flag keeps the destructor from changing anything
    // either.
    switched_ = true;
  }
}

AsOrdinaryUser::~AsOrdinaryUser() {
  if (switched_) setfsuid(0);
}

}  // namespace turnova::test
