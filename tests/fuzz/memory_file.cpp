/*
 * Keeps one anonymous memory file whose /proc/self/fd path, fixed at construction, opens whatever
 * bytes were written last.
 */
#include "tests/fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace turnova::fuzz {

MemoryFile::MemoryFile() : fd_(memfd_create("turnova-fuzz", 0)) {
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { close(fd_); }

const std::string& MemoryFile::Write(const std::uint8_t* data, std::size_t size) {
  // Truncating first keeps the tail of a longer earlier input from showing behind a shorter one.
  if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
    throw std::runtime_error("cannot write the input");
  }
  return path_;
}

}  // namespace turnova::fuzz
