/*
 * Reads a regular file with pread at a position the object keeps itself, so the descriptor's own
 * offset plays no part. Read serves small requests from one 64 KiB block that Refill loads, and
 * sends large ones straight through ReadFile; both routes record the first errno and the place
 * where the file ran out. ReadAt goes around the buffer, the cut and those records.
 */
#include "engine/decoder_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/dshow_check.h"

namespace turnova {

namespace {

// Several MPEG frames, or a few hundred while a damaged stretch is searched.
constexpr std::size_t kBufferSize = 64 * 1024;

// Twelve bits keep the errno from spilling into the family part of the code, which LibraryText in
// dshow_check.cpp splits off again.
std::uint32_t SystemResult(int error) {
  return reader_result::kSystemBase + static_cast<std::uint32_t>(error & 0xFFF);
}

FileReadHook& readHook() {
  static FileReadHook hook;
  return hook;
}

}  // namespace

void SetFileReadHook(FileReadHook hook) { readHook() = std::move(hook); }

// O_NONBLOCK keeps open from waiting for a pipe's writer before fstat can refuse the pipe. The
// destructor does not run when the constructor throws, so a refused file is closed in the body,
// after its errno has been saved in refusal.
DecoderFile::DecoderFile(const std::string& fileName)
    : fileName_(fileName), fd_(open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  if (fd_ < 0) RaiseReaderFailure(SystemResult(errno));
  struct stat status {};
  std::uint32_t refusal = 0;
  if (fstat(fd_, &status) != 0) {
    refusal = SystemResult(errno);
  } else if (S_ISDIR(status.st_mode)) {
    refusal = SystemResult(EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    refusal = reader_result::kInvalidArgument;
  }
  if (refusal != 0) {
    close(fd_);
    RaiseReaderFailure(refusal);
  }
}

DecoderFile::~DecoderFile() { close(fd_); }

ssize_t DecoderFile::ReadOnce(std::uint8_t* data, std::size_t size, off_t offset) const {
  for (;;) {
    const ssize_t n = pread(fd_, data, size, offset);
    if (n > 0 && readHook()) readHook()(fileName_, static_cast<std::size_t>(n));
    if (n >= 0 || errno != EINTR) return n;
  }
}

ssize_t DecoderFile::ReadFile(std::uint8_t* data, std::size_t size, off_t offset) {
  const ssize_t n = ReadOnce(data, size, offset);
  if (n < 0) {
    if (readError_ == 0) readError_ = errno;
  } else if (static_cast<std::size_t>(n) < size) {
    // A block at 65536 that yields 1000 bytes puts the end at 66536.
    end_ = offset + n;
  }
  return n;
}

bool DecoderFile::Refill() {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
  // Blocks start at multiples of the buffer's size, so that a step back to a place read a
  // moment ago (a header field, the first frame after a seek) finds it still buffered.
  const off_t start = position_ - position_ % static_cast<off_t>(kBufferSize);
  const ssize_t n = ReadFile(buffer_.get(), kBufferSize, start);
  if (n < 0) return false;
  bufferStart_ = start;
  buffered_ = static_cast<std::size_t>(n);
  return true;
}

ssize_t DecoderFile::Read(void* data, std::size_t size) {
  // Cut at 1000, a read of 200 from 900 shrinks to 100; beyond the cut the max gives 0 instead of
  // a negative number turned into a huge size.
  if (cut_) size = std::min(size, static_cast<std::size_t>(std::max<off_t>(*cut_ - position_, 0)));
  auto* out = static_cast<std::uint8_t*>(data);
  std::size_t done = 0;
  bool failed = false;
  while (done < size && !(end_ && position_ >= *end_)) {
    if (!Buffered(position_)) {
      // What fills the buffer or more goes straight to the caller.
      if (size - done >= kBufferSize) {
        const ssize_t n = ReadFile(out + done, size - done, position_);
        if (n < 0) {
          failed = true;
          break;
        }
        position_ += n;
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (!Refill()) {
        failed = true;
        break;
      }
      // The position may lie past the end: at 70000 in a file of 66536 bytes, the block from 65536
      // loads but does not reach it.
      if (!Buffered(position_)) break;
    }
    const auto offset = static_cast<std::size_t>(position_ - bufferStart_);
    const std::size_t count = std::min(size - done, buffered_ - offset);
    std::memcpy(out + done, buffer_.get() + offset, count);
    position_ += static_cast<off_t>(count);
    done += count;
  }
  // Bytes copied before a failure are still returned; the failure stays in readError_ for
  // CheckReads.
  return failed && done == 0 ? -1 : static_cast<ssize_t>(done);
}

off_t DecoderFile::Seek(off_t offset, int whence) {
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = position_;
  } else if (whence == SEEK_END) {
    base = Length();
    if (base < 0) return -1;
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  if (offset < -base) {
    errno = EINVAL;
    return -1;
  }
  // Subtracting from the maximum avoids the signed overflow that testing base + offset could
  // cause.
  if (offset > std::numeric_limits<off_t>::max() - base) {
    errno = EOVERFLOW;
    return -1;
  }
  position_ = base + offset;
  return position_;
}

off_t DecoderFile::Length() const {
  struct stat status {};
  if (fstat(fd_, &status) != 0) return -1;
  return cut_ ? std::min(status.st_size, *cut_) : status.st_size;
}

void DecoderFile::ForgetBuffered() {
  // The memory itself stays for the next Refill; the cut and readError_ are kept too.
  buffered_ = 0;
  end_.reset();
}

void DecoderFile::CheckReads() const {
  if (readError_ != 0) RaiseReaderFailure(SystemResult(readError_));
}

std::vector<std::uint8_t> DecoderFile::ReadAt(off_t offset, std::size_t size) const {
  std::vector<std::uint8_t> data(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ReadOnce(data.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0) RaiseReaderFailure(SystemResult(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  return data;
}

}  // namespace turnova
