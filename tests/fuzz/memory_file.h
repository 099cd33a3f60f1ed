#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace turnova::fuzz {

// One file in memory, rewritten for each input, reachable by a path like any file on disk: the
// decoders open files by name, and a fuzzer should not wear out a disk.
class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content and returns the path that opens it.
  const std::string& Write(const std::uint8_t* data, std::size_t size);

 private:
  int fd_;
  std::string path_;
};

}  // namespace turnova::fuzz
