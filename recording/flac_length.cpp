#include "recording/flac_length.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace turnova {

namespace {

// "fLaC", then the header of the first metadata block, which is always the stream's info.
constexpr std::size_t kInfo = 8;
constexpr std::size_t kInfoBytes = 34;
using Header = std::array<std::uint8_t, kInfo + kInfoBytes>;

bool ReadHeader(int file, Header& header) {
  return pread(file, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
         std::memcmp(header.data(), "fLaC", 4) == 0 && (header[4] & 0x7f) == 0;
}

}  // namespace

std::uint32_t FlacBlockSize(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  Header header;
  const bool read = ReadHeader(file, header);
  close(file);
  // The largest block size, after the smallest.
  return read ? static_cast<std::uint32_t>(header[kInfo + 2] << 8 | header[kInfo + 3]) : 0;
}

bool WriteFlacLength(const std::string& path, std::uint64_t samples) {
  const int file = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) return false;
  Header header;
  bool written = ReadHeader(file, header);
  if (written) {
    // The length is the low 36 bits of the stream info's bytes 10 to 17, after the rate, the
    // channels and the sample size; the checksum's 16 bytes follow.
    std::uint8_t* length = header.data() + kInfo + 10;
    length[3] = static_cast<std::uint8_t>((length[3] & 0xf0) | (samples >> 32 & 0x0f));
    for (int i = 0; i < 4; ++i) length[4 + i] = static_cast<std::uint8_t>(samples >> (24 - 8 * i));
    std::memset(header.data() + kInfo + 18, 0, 16);
    written = pwrite(file, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
  }
  close(file);
  return written;
}

}  // namespace turnova
