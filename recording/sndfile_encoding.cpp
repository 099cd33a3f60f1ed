/*
 * Maps file extensions to libsndfile formats and settles the quality and sample type each encoder
 * gets. A format integer carries a container type and a subtype, which masks pick apart: Vorbis is
 * recognised by its subtype, MP3 by its type. Quality is set on an open file before any sound is
 * written; StereoFrameWriter then feeds it 16-bit frames, by way of floats for MP3.
 */
#include "recording/sndfile_encoding.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace turnova {

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// The match is exact, so the extension must come lower-cased and with its dot, as LowerExtension
// gives it: ".WAV" or "wav" yields 0.
int SndfileFormatFor(const std::string& extension) {
  if (extension == ".wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  if (extension == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  if (extension == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  if (extension == ".mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  return 0;
}

int DefaultEncodingQuality(int format) {
  if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) return 6;
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) return 192;
  return 0;
}

// A value out of range gives the default instead of being clamped: 11 for Vorbis becomes 6, 500
// for MP3 becomes 192.
int EncodingQualityOrDefault(int format, int asked) {
  const bool taken = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS  ? asked >= 0 && asked <= 10
                     : (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? asked >= 32 && asked <= 320
                                                                       : false;
  return taken ? asked : DefaultEncodingQuality(format);
}

void SetEncodingQuality(SNDFILE* file, int format, int quality) {
  if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
    // libsndfile takes this quality as 0.0 to 1.0, so 6 becomes 0.6.
    double level = std::clamp(quality, 0, 10) / 10.0;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &level, sizeof level);
  }
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    int mode = SF_BITRATE_MODE_CONSTANT;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    // libsndfile maps the compression level linearly from 320 kbit/s (0) down to 32 (1).
    double level = (320.0 - std::clamp(quality, 32, 320)) / (320.0 - 32.0);
    // For 192 kbit/s the level is 128 / 288, about 0.44.
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
}

sf_count_t StereoFrameWriter::Write(SNDFILE* file, const std::int16_t* stereo, sf_count_t frames) {
  if ((format_ & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG) {
    return sf_writef_short(file, stereo, frames);
  }
  // libsndfile 1.2.0's MPEG encoder garbles 16-bit input (a 440 Hz tone comes out as noise)
  // but takes floats correctly, so MP3 gets floats.
  floats_.resize(static_cast<std::size_t>(frames) * 2);
  std::transform(stereo, stereo + floats_.size(), floats_.begin(),
                 [](std::int16_t sample) { return sample * (1.0f / 32768.0f); });
  return sf_writef_float(file, floats_.data(), frames);
}

}  // namespace turnova
