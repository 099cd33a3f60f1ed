#include <mpg123.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/audio_decoder.h"
#include "engine/decoder_file.h"
#include "engine/dshow_check.h"
#include "engine/mpeg_sniffer.h"

namespace turnova {

namespace {

constexpr int kBitsPerSample = 16;

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

mpg123_ssize_t ReadSource(void* file, void* data, std::size_t size) {
  return static_cast<DecoderFile*>(file)->Read(data, size);
}

off_t SeekSource(void* file, off_t offset, int whence) {
  return static_cast<DecoderFile*>(file)->Seek(offset, whence);
}

[[noreturn]] void Fail(int error) {
  // The track ending where a frame was expected means the file holds no MPEG stream.
  if (error == MPG123_DONE || error == MPG123_NEED_MORE)
    RaiseReaderFailure(reader_result::kNoStream);
  RaiseReaderFailure(reader_result::kMpg123Base + static_cast<std::uint32_t>(error & 0xFFF));
}

// MPEG audio through libmpg123: 16-bit signed PCM at the stream's own rate and channel count,
// gapless (encoder delay and padding removed when the Info tag gives them), exact length.
class MpegDecoder final : public AudioDecoder {
 public:
  MpegDecoder(const std::string& fileName, bool knownMpeg) : file_(fileName) {
    // libmpg123 sees the MPEG audio only: what follows it (zeros, noise, a tag) would have it
    // search on or decode false frames, and the track ends where the audio does.
    if (const std::optional<off_t> end = MpegAudioEnd(file_)) file_.CutAt(*end);
    file_.ForgetBuffered();
    int error = MPG123_OK;
    handle_.reset(mpg123_new(nullptr, &error));
    if (!handle_) Fail(error);
    Check(mpg123_param(handle_.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0));
    Check(mpg123_param(handle_.get(), MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0));
    if (knownMpeg) Check(mpg123_param(handle_.get(), MPG123_RESYNC_LIMIT, kMpegResyncLimit, 0.0));
    // 16-bit output only, so the stream's own rate and channel count decide the format.
    Check(mpg123_format_none(handle_.get()));
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
      Check(mpg123_format(handle_.get(), rates[i], MPG123_MONO | MPG123_STEREO,
                          MPG123_ENC_SIGNED_16));
    }
    Check(mpg123_replace_reader_handle(handle_.get(), ReadSource, SeekSource, nullptr));
    Check(mpg123_open_handle(handle_.get(), &file_));
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    Check(mpg123_getformat(handle_.get(), &rate, &channels, &encoding));
    // Keep exactly this format for the rest of the stream: a stray frame of another rate or
    // channel count (false frames in a damaged stretch, for instance) is converted to it.
    Check(mpg123_param(handle_.get(), MPG123_FORCE_RATE, rate, 0.0));
    Check(mpg123_param(handle_.get(), MPG123_ADD_FLAGS,
                       channels == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO, 0.0));
    Check(mpg123_format_none(handle_.get()));
    Check(mpg123_format(handle_.get(), rate, channels, MPG123_ENC_SIGNED_16));
    SetFormat(rate, channels, kBitsPerSample);
    // The length is only exact once every frame has been counted: without a length tag it is
    // an estimate from the file size, and a tag overstates the length of a cut-off file.
    Check(mpg123_scan(handle_.get()));
    const off_t length = mpg123_length(handle_.get());
    if (length < 0) Fail(mpg123_errcode(handle_.get()));
    frames_ = length;
    file_.ForgetBuffered();
  }

  std::uint32_t Read(void* buffer, std::uint32_t frames) override {
    const std::size_t wanted = std::size_t{frames} * format_.nBlockAlign;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t total = 0;
    while (total < wanted) {
      std::size_t done = 0;
      const int result = mpg123_read(handle_.get(), out + total, wanted - total, &done);
      total += done;
      if (result == MPG123_DONE || (result == MPG123_OK && done == 0)) break;
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) Check(result);
    }
    return static_cast<std::uint32_t>(total / format_.nBlockAlign);
  }

  void Seek(std::int64_t frame) override {
    file_.ForgetBuffered();
    if (mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET) < 0) {
      Fail(mpg123_errcode(handle_.get()));
    }
  }

 private:
  void Check(int result) const {
    if (result == MPG123_OK) return;
    Fail(result == MPG123_ERR && handle_ ? mpg123_errcode(handle_.get()) : result);
  }

  // Read by the handle until it goes.
  DecoderFile file_;
  std::unique_ptr<mpg123_handle, HandleDeleter> handle_;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenMpegDecoder(const std::string& fileName, bool knownMpeg) {
  return std::make_unique<MpegDecoder>(fileName, knownMpeg);
}

}  // namespace turnova
