#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace turnova {

// The lower-cased extension of `path`, with its dot.
std::string LowerExtension(const std::string& path);

// libsndfile's format for an extension (".wav", ".flac", ".ogg", ".mp3"), or 0.
int SndfileFormatFor(const std::string& extension);

// What an encoder's quality means: a Vorbis quality 0..10 for Ogg, a constant bit rate in kbit/s
// (32..320) for MP3. Formats without an encoder's quality (WAV, FLAC) have none.
int DefaultEncodingQuality(int format);
// `asked` when the format's encoder takes it, else the format's default.
int EncodingQualityOrDefault(int format, int asked);
void SetEncodingQuality(SNDFILE* file, int format, int quality);

// Writes 16-bit stereo frames into a libsndfile file of any of those formats.
class StereoFrameWriter {
 public:
  explicit StereoFrameWriter(int format) : format_(format) {}
  // The frames written.
  sf_count_t Write(SNDFILE* file, const std::int16_t* stereo, sf_count_t frames);

 private:
  const int format_;
  std::vector<float> floats_;
};

}  // namespace turnova
