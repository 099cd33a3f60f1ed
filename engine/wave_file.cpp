/*
 * Fills in PCM format records and stores samples behind a 44-byte RIFF header. WriteWaveFile
 * checks the size, gets the header from WaveFileHeader, then writes header and samples in a single
 * pass, so the length must be known beforehand. The header is built byte by byte through Append
 * and so does not depend on the machine's byte order.
 */
#include "engine/wave_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace turnova {

namespace {

// Puts the low byte first, as RIFF wants: 0x1234 in 2 bytes gives 0x34, then 0x12.
void Append(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

WAVEFORMATEX PcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bitsPerSample) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  // A frame holds one sample of each channel: 2 channels of 16 bits make 4 bytes, and 44100 Hz
  // then makes 176400 bytes a second.
  format.nBlockAlign = static_cast<std::uint16_t>(channels * (bitsPerSample / 8));
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.wBitsPerSample = bitsPerSample;
  format.cbSize = 0;
  return format;
}

std::string WaveFileHeader(const WAVEFORMATEX& format, std::uint32_t dataBytes) {
  std::string header = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 100 bytes of samples give 136.
  Append(header, 36 + dataBytes, 4);
  header += "WAVEfmt ";
  Append(header, 16, 4);
  Append(header, WAVE_FORMAT_PCM, 2);
  Append(header, format.nChannels, 2);
  Append(header, format.nSamplesPerSec, 4);
  Append(header, format.nAvgBytesPerSec, 4);
  Append(header, format.nBlockAlign, 2);
  Append(header, format.wBitsPerSample, 2);
  header += "data";
  Append(header, dataBytes, 4);
  return header;
}

void WriteWaveFile(const std::string& path, const WAVEFORMATEX& format, const void* data,
                   std::size_t bytes) {
  // Keeps 36 + `bytes` within 32 bits, so neither the header's sum nor the cast below can wrap.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - 36) {
    throw std::runtime_error("Too much audio for a WAV file: " + path);
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  const std::string header = WaveFileHeader(format, static_cast<std::uint32_t>(bytes));
  // The chain stops at the first failure, a null file included. Closing belongs to the test
  // because buffered bytes may fail to reach the disk only then; release() keeps FileCloser from
  // closing a second time.
  const bool written = file &&
                       std::fwrite(header.data(), 1, header.size(), file.get()) == header.size() &&
                       (bytes == 0 || std::fwrite(data, 1, bytes, file.get()) == bytes) &&
                       std::fclose(file.release()) == 0;
  if (!written) {
    throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
  }
}

}  // namespace turnova
