#include "engine/audio_decoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "engine/decoder_file.h"
#include "engine/dshow_check.h"
#include "engine/mpeg_sniffer.h"
#include "engine/wave_file.h"

namespace turnova {

namespace {

// Enough for two MPEG frames of any bit rate.
constexpr std::size_t kSniffSize = 4096;

enum class Content { kMpegAudio, kMp4Container, kOther };

// What the file's head shows: MPEG audio frames at its start, or after an ID3v2 tag; an MP4
// container, whose first box is its file type ("ftyp").
Content SniffContent(const std::string& fileName) {
  DecoderFile file(fileName);
  std::vector<std::uint8_t> head = file.ReadAt(0, kSniffSize);
  if (head.size() >= 8 && std::memcmp(head.data() + 4, "ftyp", 4) == 0) {
    return Content::kMp4Container;
  }
  const std::size_t tagSize = Id3v2TagSize(head.data(), head.size());
  if (tagSize > 0) head = file.ReadAt(static_cast<off_t>(tagSize), kSniffSize);
  return StartsWithMpegFrames(head.data(), head.size(), head.size() < kSniffSize)
             ? Content::kMpegAudio
             : Content::kOther;
}

bool HasExtension(const std::string& fileName, std::initializer_list<const char*> extensions) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return false;
  std::string extension = fileName.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

bool HasMpegExtension(const std::string& fileName) {
  return HasExtension(fileName, {"mp3", "mp2", "mp1", "mpga"});
}

bool HasMp4Extension(const std::string& fileName) {
  return HasExtension(fileName, {"m4a", "m4b", "mp4"});
}

// The decoder the name's extension calls for, for content that did not show what it is: when it
// cannot read the file, the content may still be another format, but if libsndfile cannot read
// it either, the failure to report is the named decoder's.
std::unique_ptr<AudioDecoder> OpenAsNamed(
    const std::function<std::unique_ptr<AudioDecoder>()>& openNamed, const std::string& fileName) {
  try {
    return openNamed();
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

}  // namespace

void AudioDecoder::SetFormat(long rate, long channels, int bitsPerSample) {
  const long blockAlign = channels * (bitsPerSample / 8);
  if (rate <= 0 || channels <= 0 || blockAlign > 0xFFFF) DShowCheck(reader_result::kNoStream);
  format_ = PcmFormat(static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels),
                      static_cast<std::uint16_t>(bitsPerSample));
}

std::unique_ptr<AudioDecoder> OpenDecoder(const std::string& fileName) {
  switch (SniffContent(fileName)) {
    case Content::kMpegAudio:
      return OpenMpegDecoder(fileName, true);
    case Content::kMp4Container:
      return OpenM4aDecoder(fileName);
    case Content::kOther:
      break;
  }
  // Named as MPEG audio without starting like it (junk before the first frame, for instance):
  // libmpg123 searches for the frames.
  if (HasMpegExtension(fileName)) {
    return OpenAsNamed([&] { return OpenMpegDecoder(fileName, false); }, fileName);
  }
  // Named as M4A without a file type box first (an old QuickTime layout, for instance).
  if (HasMp4Extension(fileName)) {
    return OpenAsNamed([&] { return OpenM4aDecoder(fileName); }, fileName);
  }
  std::unique_ptr<AudioDecoder> decoder = OpenSndfileDecoder(fileName);
  return decoder ? std::move(decoder) : OpenMpegDecoder(fileName, true);
}

}  // namespace turnova
