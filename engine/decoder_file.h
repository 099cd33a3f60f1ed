#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace turnova {

// A regular file opened for decoding, read through a buffer of its own. The decoding libraries
// ask for a few bytes at a time (libmpg123 a frame's header, then its body, and one byte at a
// time while it looks through a damaged stretch for the next frame; libsndfile each field of a
// header) and seek back and forth among them: from the buffer each of those is a copy instead
// of a system call. Once a read has met the end of the file, later reads there answer at once:
// a damaged header can have libsndfile read past the end hundreds of thousands of times. The
// decoders forget the buffer once a file is open and at each seek, so what a deck plays is the
// file as it is on its disk then (cut short under the player, say).
class DecoderFile {
 public:
  // Raises the reader's failure for a file that cannot be opened, a directory, and anything
  // that is not a regular file (a pipe or a device could block or never end).
  explicit DecoderFile(const std::string& fileName);
  ~DecoderFile();
  DecoderFile(const DecoderFile&) = delete;
  DecoderFile& operator=(const DecoderFile&) = delete;

  // As POSIX read and lseek on the file: fewer bytes than asked only at its end, -1 with errno
  // set on failure.
  ssize_t Read(void* data, std::size_t size);
  off_t Seek(off_t offset, int whence);
  // The file's size now (no more than the end it was cut to), or -1 with errno set.
  off_t Length() const;
  // Reads and the length stop at `end` from here on, as if the file ended there.
  void CutAt(off_t end) { cut_ = end; }
  // Reads from here on go to the disk afresh.
  void ForgetBuffered();
  // Raises the reader's failure when a read has failed (a library that takes a failed read for
  // the end of the file asks afterwards).
  void CheckReads() const;

  // Up to `size` bytes from `offset`, fewer only at the end of the file, read directly (a look
  // at the file's head needs no buffer); raises the reader's failure when the file cannot be
  // read.
  std::vector<std::uint8_t> ReadAt(off_t offset, std::size_t size) const;

 private:
  // Reads the block of the file holding the current position into the buffer; false on
  // failure.
  bool Refill();
  bool Buffered(off_t offset) const {
    return offset >= bufferStart_ && offset < bufferStart_ + static_cast<off_t>(buffered_);
  }
  // pread, again when a signal interrupted it.
  ssize_t ReadOnce(std::uint8_t* data, std::size_t size, off_t offset) const;
  // pread at `offset`, noting a failure and where the file ends.
  ssize_t ReadFile(std::uint8_t* data, std::size_t size, off_t offset);

  std::string fileName_;
  int fd_;
  off_t position_ = 0;
  // Made at the first buffered read.
  std::unique_ptr<std::uint8_t[]> buffer_;
  // The file's bytes from `bufferStart_` held in the buffer.
  off_t bufferStart_ = 0;
  std::size_t buffered_ = 0;
  // Where a read met the end of the file.
  std::optional<off_t> end_;
  // Where CutAt ends the file.
  std::optional<off_t> cut_;
  // The errno of the first read that failed.
  int readError_ = 0;
};

// Tests slow the reads of the decoders' files down, as a slow disk or a network share would:
// the hook runs after each read from a file with its name and the bytes it read. The program
// never sets one; an empty hook removes it.
using FileReadHook = std::function<void(const std::string& fileName, std::size_t bytes)>;
void SetFileReadHook(FileReadHook hook);

}  // namespace turnova
