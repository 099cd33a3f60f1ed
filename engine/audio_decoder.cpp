#include "engine/audio_decoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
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

// Whether the file's content is MPEG audio: frames at its start, or after an ID3v2 tag.
bool HoldsMpegAudio(const std::string& fileName) {
  DecoderFile file(fileName);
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
