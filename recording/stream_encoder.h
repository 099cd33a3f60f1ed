#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/sndfile_encoding.h"

namespace turnova {

// Encodes 16-bit stereo into the bytes of an Ogg Vorbis or MP3 stream, in memory, through
// libsndfile's encoders (libvorbis, libmp3lame), as the bytes of a file that is only ever
// appended to. Each connection to a server starts a stream of its own, with its headers.
class StreamEncoder {
 public:
  // `format` is libsndfile's (SF_FORMAT_OGG | SF_FORMAT_VORBIS or SF_FORMAT_MPEG |
  // SF_FORMAT_MPEG_LAYER_III); `quality` as SetEncodingQuality takes it. Nothing, and `error`
  // set, when the encoder cannot start.
  static std::unique_ptr<StreamEncoder> Create(int format, std::uint32_t rate, int quality,
                                               std::string& error);
  ~StreamEncoder();
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;

  // Encodes the frames and moves the stream's bytes completed so far into `out` (replacing
  // what it held); false when the encoder failed.
  bool Encode(const std::int16_t* stereo, std::uint64_t frames, std::vector<std::uint8_t>& out);
  // Ends the stream: its last bytes go into `out`.
  void Finish(std::vector<std::uint8_t>& out);

 private:
  explicit StreamEncoder(int format);
  static SF_VIRTUAL_IO Callbacks();

  SNDFILE* file_ = nullptr;
  StereoFrameWriter writer_;
  // Bytes encoded and not yet taken, and how many were ever encoded (the stream's length).
  std::vector<std::uint8_t> pending_;
  sf_count_t length_ = 0;
  // Where the encoder means to write: only its end is written; a header it goes back to fill in
  // has already been sent.
  sf_count_t position_ = 0;
};

}  // namespace turnova
