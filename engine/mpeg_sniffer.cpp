/*
 * Recognises MPEG audio by decoding a frame header, working out the frame's length in bytes and
 * looking for a matching header at that distance. A separate function measures an ID3v2 tag from
 * its ten-byte header. Neither keeps any state.
 */
#include "engine/mpeg_sniffer.h"

namespace turnova {

namespace {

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
  FrameHeader first{};
  if (size < 4 || !ParseFrameHeader(data, first)) return false;
  if (first.length == size && atFileEnd) return true;
  FrameHeader second{};
  // The size test comes first, so the second header is read only when it lies inside `data`.
  return first.length + 4 <= size && ParseFrameHeader(data + first.length, second) &&
         second.version == first.version && second.layer == first.layer &&
         second.rateIndex == first.rateIndex;
}

}  // namespace turnova
