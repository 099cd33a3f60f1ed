#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/wave_format.h"

namespace turnova {

// One open audio stream, counted in frames. Failures raise the reader's DShowCheck message.
class AudioDecoder {
 public:
  AudioDecoder() = default;
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;
  virtual ~AudioDecoder() = default;

  const WAVEFORMATEX& Format() const { return format_; }
  // The exact number of frames a full decode yields.
  std::int64_t Frames() const { return frames_; }

  // Decodes up to `frames` whole frames into `buffer`; fewer only at the end of the stream.
  virtual std::uint32_t Read(void* buffer, std::uint32_t frames) = 0;
  // Moves to `frame` (0..Frames()); the next Read starts with exactly that frame.
  virtual void Seek(std::int64_t frame) = 0;

 protected:
  // Fills the format of integer PCM, or fails with "no stream" for a layout that has none.
  void SetFormat(long rate, long channels, int bitsPerSample);

  WAVEFORMATEX format_{};
  std::int64_t frames_ = 0;
};

// Opens `fileName` with the decoder its content calls for: libmpg123 for MPEG audio, FFmpeg for
// an MP4 (M4A) container, libsndfile for the rest; the name's extension only decides when the
// content does not.
std::unique_ptr<AudioDecoder> OpenDecoder(const std::string& fileName);

// `knownMpeg`: the content is known to be MPEG audio, so a damaged stretch anywhere is searched
// through for the next frame as far as kMpegResyncLimit; otherwise the search gives up after
// libmpg123's usual limit. Either way the track ends where the MPEG audio does.
std::unique_ptr<AudioDecoder> OpenMpegDecoder(const std::string& fileName, bool knownMpeg);
// AAC or ALAC in an MP4 (M4A) container; any other content is refused.
std::unique_ptr<AudioDecoder> OpenM4aDecoder(const std::string& fileName);
// Null when libsndfile finds MPEG audio, which belongs to the MPEG decoder.
std::unique_ptr<AudioDecoder> OpenSndfileDecoder(const std::string& fileName);

// Tests put a layer of their own round the decoders the reader opens (one whose reads fail in
// the middle of a file, say); the program never sets one. An empty layer removes it.
using DecoderLayer = std::function<std::unique_ptr<AudioDecoder>(
    std::unique_ptr<AudioDecoder> decoder, const std::string& fileName)>;
void SetDecoderLayer(DecoderLayer layer);
// The decoder opened for `fileName`, inside the layer when one is set.
std::unique_ptr<AudioDecoder> Layered(std::unique_ptr<AudioDecoder> decoder,
                                      const std::string& fileName);

}  // namespace turnova
