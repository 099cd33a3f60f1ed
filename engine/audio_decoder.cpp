#include "engine/audio_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/dshow_check.h"
#include "engine/mpeg_sniffer.h"
#include "engine/wave_file.h"

namespace turnova {

namespace {

// Enough for two MPEG frames of any bit rate.
constexpr std::size_t kSniffSize = 4096;

std::uint32_t SystemResult(int error) {
  return reader_result::kSystemBase + static_cast<std::uint32_t>(error & 0xFFF);
}

[[noreturn]] void FailSystem(int error) { RaiseReaderFailure(SystemResult(error)); }

class FileDescriptor {
 public:
  explicit FileDescriptor(const std::string& fileName)
      : fd_(open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) FailSystem(errno);
    struct stat status {};
    if (fstat(fd_, &status) != 0) CloseAndRaise(SystemResult(errno));
    // Only regular files are decoded: a directory says so, anything else (a pipe, a device)
    // could block or never end.
    if (S_ISDIR(status.st_mode)) CloseAndRaise(SystemResult(EISDIR));
    if (!S_ISREG(status.st_mode)) CloseAndRaise(reader_result::kInvalidArgument);
  }
  ~FileDescriptor() { close(fd_); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // Up to `size` bytes from `offset`; fewer only at the end of the file.
  std::vector<std::uint8_t> ReadAt(off_t offset, std::size_t size) const {
    std::vector<std::uint8_t> data(size);
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = pread(fd_, data.data() + got, size - got, offset + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) FailSystem(errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
  }

 private:
  [[noreturn]] void CloseAndRaise(std::uint32_t result) {
    close(fd_);
    RaiseReaderFailure(result);
  }

  int fd_;
};

// Whether the file's content is MPEG audio: frames at its start, or after an ID3v2 tag.
bool HoldsMpegAudio(const std::string& fileName) {
  const FileDescriptor file(fileName);
  std::vector<std::uint8_t> head = file.ReadAt(0, kSniffSize);
  const std::size_t tagSize = Id3v2TagSize(head.data(), head.size());
  if (tagSize > 0) head = file.ReadAt(static_cast<off_t>(tagSize), kSniffSize);
  return StartsWithMpegFrames(head.data(), head.size(), head.size() < kSniffSize);
}

bool HasMpegExtension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return false;
  std::string extension = fileName.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "mp3" || extension == "mp2" || extension == "mp1" || extension == "mpga";
}

}  // namespace

void AudioDecoder::SetFormat(long rate, long channels, int bitsPerSample) {
  const long blockAlign = channels * (bitsPerSample / 8);
  if (rate <= 0 || channels <= 0 || blockAlign > 0xFFFF) DShowCheck(reader_result::kNoStream);
  format_ = PcmFormat(static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels),
                      static_cast<std::uint16_t>(bitsPerSample));
}

std::unique_ptr<AudioDecoder> OpenDecoder(const std::string& fileName) {
  if (HoldsMpegAudio(fileName)) return OpenMpegDecoder(fileName, true);
  if (!HasMpegExtension(fileName)) {
    std::unique_ptr<AudioDecoder> decoder = OpenSndfileDecoder(fileName);
    return decoder ? std::move(decoder) : OpenMpegDecoder(fileName, true);
  }
  // Named as MPEG audio without starting like it (junk before the first frame, for instance):
  // libmpg123 searches for the frames; when it finds none the content may still be another
  // format, but if libsndfile cannot read it either, the failure to report is libmpg123's.
  try {
    return OpenMpegDecoder(fileName, false);
  } catch (const std::runtime_error&) {
    std::unique_ptr<AudioDecoder> decoder;
    try {
      decoder = OpenSndfileDecoder(fileName);
    } catch (const std::runtime_error&) {
    }
    if (!decoder) throw;
    return decoder;
  }
}

}  // namespace turnova
