/*
 * Decodes a whole sound file into interleaved 16-bit samples through libsndfile, and measures a
 * tone's pitch from such samples.
 */
#include "tests/recording/decoded_sound.h"

#include <gtest/gtest.h>

namespace turnova::test {

DecodedSound DecodeSoundFile(const std::string& path) {
  DecodedSound read;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &read.info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return read;
  read.samples.resize(static_cast<std::size_t>(read.info.frames * read.info.channels));
  // The header's frame count only sizes the buffer; this trims it to the frames really decoded.
  read.samples.resize(static_cast<std::size_t>(
      sf_readf_short(file, read.samples.data(), read.info.frames) * read.info.channels));
  sf_close(file);
  return read;
}

double LeftFrequency(const std::vector<std::int16_t>& stereo, std::uint32_t rate) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 2; i < stereo.size(); i += 2) {
    if (stereo[i - 2] < 0 && stereo[i] >= 0) {
      if (crossings++ == 0) first = i / 2;
      last = i / 2;
    }
  }
  // N crossings span N - 1 periods: three, at frames 100, 200 and 300, give 2 * 44100 / 200 = 441
  // Hz. Fewer than two span no period, so 0.
  return crossings < 2 ? 0 : (crossings - 1) * static_cast<double>(rate) / (last - first);
}

}  // namespace turnova::test
