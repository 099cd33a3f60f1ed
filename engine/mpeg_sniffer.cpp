#include "engine/mpeg_sniffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/decoder_file.h"

namespace turnova {

namespace {

// Frames in a row that show where a stream goes on after a break.
constexpr int kRunFrames = 3;
// The longest frame: layer II at 384 kbit/s and 32 kHz, padded.
constexpr std::size_t kLongestFrame = 1729;
// Enough to tell a frame's header or an ID3v2 tag's.
constexpr std::size_t kHeadSize = 10;

struct FrameHeader {
  int version;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
  int layer;    // 3 = layer I, 2 = layer II, 1 = layer III
  int rateIndex;
  std::size_t length;
};

// Bit rates in kbit/s by [MPEG-1 or not][layer I, II, III][index 1..14].
constexpr int kBitRates[2][3][14] = {
    {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

// Reads three bytes of `p` and may leave `header` partly filled when it returns false. FF FB 90
// gives version 3, layer 1, 128 kbit/s and 44100 Hz, so the length is 144 * 128000 / 44100 = 417.
bool ParseFrameHeader(const std::uint8_t* p, FrameHeader& header) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  header.version = (p[1] >> 3) & 3;
  header.layer = (p[1] >> 1) & 3;
  const int bitRateIndex = p[2] >> 4;
  header.rateIndex = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  // This also keeps the lookups below in bounds: the tables have no entry for bit rate index 0 or
  // 15, layer 0 or rate index 3.
  if (header.version == 1 || header.layer == 0 || bitRateIndex == 0 || bitRateIndex == 15 ||
      header.rateIndex == 3) {
    return false;
  }
  const bool mpeg1 = header.version == 3;
  const long bitRate = kBitRates[mpeg1][3 - header.layer][bitRateIndex - 1] * 1000L;
  const long rate = kSampleRates[header.rateIndex] >> (mpeg1 ? 0 : header.version == 2 ? 1 : 2);
  if (header.layer == 3) {
    header.length = static_cast<std::size_t>((12 * bitRate / rate + padding) * 4);
  } else {
    const long factor = header.layer == 1 && !mpeg1 ? 72 : 144;
    header.length = static_cast<std::size_t>(factor * bitRate / rate + padding);
  }
  return true;
}

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.rateIndex == b.rateIndex;
}

// Whether `data` holds `frames` frames of one stream in a row from `at`, or fewer that end
// exactly where `data` does when that is the file's end.
bool RunOfFrames(const std::uint8_t* data, std::size_t size, std::size_t at, bool atFileEnd,
                 int frames) {
  FrameHeader first{};
  if (at + 4 > size || !ParseFrameHeader(data + at, first)) return false;
  std::size_t next = at + first.length;
  for (int frame = 1; frame < frames; ++frame) {
    if (next == size && atFileEnd) return true;
    FrameHeader header{};
    if (next + 4 > size || !ParseFrameHeader(data + next, header) || !SameStream(first, header)) {
      return false;
    }
    next += header.length;
  }
  return true;
}

// Where the stream goes on after a break at `from`: the first run of frames within the resync
// limit.
std::optional<off_t> FindRun(const DecoderFile& file, off_t from) {
  const std::size_t span = kMpegResyncLimit + kRunFrames * kLongestFrame;
  const std::vector<std::uint8_t> window = file.ReadAt(from, span);
  const bool atFileEnd = window.size() < span;
  const std::size_t searched = std::min<std::size_t>(window.size(), kMpegResyncLimit);
  for (std::size_t at = 0; at < searched; ++at) {
    const void* sync = std::memchr(window.data() + at, 0xFF, searched - at);
    if (sync == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - window.data());
    if (RunOfFrames(window.data(), window.size(), at, atFileEnd, kRunFrames)) {
      return from + static_cast<off_t>(at);
    }
  }
  return std::nullopt;
}

}  // namespace

std::size_t Id3v2TagSize(const std::uint8_t* data, std::size_t size) {
  if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3' || data[3] == 0xFF ||
      data[4] == 0xFF) {
    return 0;
  }
  std::size_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (data[i] & 0x80) return 0;
    // Seven bits a byte: 00 00 02 01 gives 2 * 128 + 1 = 257.
    body = (body << 7) | data[i];
  }
  const bool footer = (data[5] & 0x10) != 0;
  return 10 + body + (footer ? 10 : 0);
}

bool StartsWithMpegFrames(const std::uint8_t* data, std::size_t size, bool atFileEnd) {
  return RunOfFrames(data, size, 0, atFileEnd, 2);
}

std::optional<off_t> MpegAudioEnd(DecoderFile& file) {
  const off_t fileEnd = file.Length();
  std::optional<off_t> audioEnd;
  std::optional<FrameHeader> last;
  off_t at = 0;
  while (at < fileEnd) {
    std::uint8_t head[kHeadSize];
    file.Seek(at, SEEK_SET);
    const ssize_t got = file.Read(head, sizeof head);
    if (got < 0) file.CheckReads();
    const auto size = static_cast<std::size_t>(std::max<ssize_t>(got, 0));
    FrameHeader header{};
    if (size >= 4 && ParseFrameHeader(head, header) && (!last || SameStream(*last, header)) &&
        header.length <= static_cast<std::size_t>(fileEnd - at)) {
      at += static_cast<off_t>(header.length);
      audioEnd = at;
      last = header;
      continue;
    }
    if (const std::size_t tag = Id3v2TagSize(head, size); tag > 0) {
      at += static_cast<off_t>(tag);
      continue;
    }
    const std::optional<off_t> run = FindRun(file, at);
    if (!run) break;
    at = *run;
    last.reset();
  }
  return audioEnd;
}

}  // namespace turnova
