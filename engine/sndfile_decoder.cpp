#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio_decoder.h"
#include "engine/decoder_file.h"
#include "engine/dshow_check.h"

namespace turnova {

namespace {

constexpr std::size_t kDecodeFrames = 4096;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

[[noreturn]] void Fail(SNDFILE* file) {
  RaiseReaderFailure(reader_result::kSndfileBase +
                     static_cast<std::uint32_t>(sf_error(file) & 0xFFF));
}

DecoderFile& Source(void* file) { return *static_cast<DecoderFile*>(file); }

sf_count_t SourceLength(void* file) { return Source(file).Length(); }

sf_count_t SourceSeek(sf_count_t offset, int whence, void* file) {
  return Source(file).Seek(offset, whence);
}

// A failed read reaches libsndfile as the end of the file (it has no other answer for one); the
// decoder asks the file afterwards.
sf_count_t SourceRead(void* data, sf_count_t count, void* file) {
  return std::max<sf_count_t>(Source(file).Read(data, static_cast<std::size_t>(count)), 0);
}

sf_count_t SourceTell(void* file) { return Source(file).Seek(0, SEEK_CUR); }

// libsndfile reads through the file's buffer, never writes.
SF_VIRTUAL_IO sourceIo = {SourceLength, SourceSeek, SourceRead, nullptr, SourceTell};

// Containers whose sound data is the samples themselves, one frame after another. Every other
// container codes its samples (FLAC's frames, Ogg's pages...), even where its sub-format names
// a PCM width: their bytes are never samples.
bool HoldsPlainSamples(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_W64:
    case SF_FORMAT_RF64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_CAF:
      return true;
    default:
      return false;
  }
}

// Bits per sample of PCM whose bytes in the file are already those of the output: little-endian
// integer samples, 8-bit ones unsigned, stored plainly. 0 for every other layout.
int RawBitsPerSample(SNDFILE* file, int format) {
  if (!HoldsPlainSamples(format)) return 0;
  if (sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) != SF_FALSE) return 0;
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
      return 32;
    default:
      return 0;
  }
}

// Everything but MPEG audio through libsndfile: integer PCM stored plainly kept in its own
// sample bytes, anything else (FLAC, Ogg, float, ADPCM, mu-law, big-endian, ...) decoded to
// 16-bit signed PCM.
class SndfileDecoder final : public AudioDecoder {
 public:
  SndfileDecoder(std::unique_ptr<DecoderFile> source, std::unique_ptr<SNDFILE, SndfileCloser> file,
                 const SF_INFO& info)
      : source_(std::move(source)), file_(std::move(file)) {
    const int rawBits = RawBitsPerSample(file_.get(), info.format);
    SetFormat(info.samplerate, info.channels, rawBits != 0 ? rawBits : 16);
    if (rawBits == 0) decoded_.resize(kDecodeFrames * static_cast<std::size_t>(info.channels));
    frames_ = info.frames == SF_COUNT_MAX ? CountFrames() : info.frames;
    if (source_) source_->ForgetBuffered();
  }

  std::uint32_t Read(void* buffer, std::uint32_t frames) override {
    const std::uint32_t got = decoded_.empty() ? ReadRaw(buffer, frames) : Decode(buffer, frames);
    if (got < frames) {
      if (sf_error(file_.get()) != SF_ERR_NO_ERROR) Fail(file_.get());
      if (source_) source_->CheckReads();
    }
    return got;
  }

  void Seek(std::int64_t frame) override {
    if (source_) source_->ForgetBuffered();
    if (sf_seek(file_.get(), frame, SEEK_SET) < 0) Fail(file_.get());
  }

 private:
  // libsndfile does not know the length of some streams (a damaged Ogg header, for instance):
  // decode them once to count their frames, then go back to the start.
  std::int64_t CountFrames() {
    std::vector<float> scratch(kDecodeFrames * format_.nChannels);
    std::int64_t frames = 0;
    sf_count_t got = 0;
    while ((got = sf_readf_float(file_.get(), scratch.data(), kDecodeFrames)) > 0) frames += got;
    if (sf_seek(file_.get(), 0, SEEK_SET) < 0) Fail(file_.get());
    return frames;
  }

  std::uint32_t ReadRaw(void* buffer, std::uint32_t frames) {
    const sf_count_t bytes =
        sf_read_raw(file_.get(), buffer, sf_count_t{frames} * format_.nBlockAlign);
    return static_cast<std::uint32_t>(bytes / format_.nBlockAlign);
  }

  // Samples come from libsndfile as floats of full scale 1.0 (integer sources exactly n/32768)
  // and go out as 16-bit, clipped at full scale.
  std::uint32_t Decode(void* buffer, std::uint32_t frames) {
    auto* out = static_cast<std::int16_t*>(buffer);
    std::uint32_t total = 0;
    while (total < frames) {
      const sf_count_t wanted = std::min<sf_count_t>(frames - total, kDecodeFrames);
      const sf_count_t got = sf_readf_float(file_.get(), decoded_.data(), wanted);
      if (got <= 0) break;
      const std::size_t samples = static_cast<std::size_t>(got) * format_.nChannels;
      for (std::size_t i = 0; i < samples; ++i) {
        const long value = std::lrint(decoded_[i] * 32768.0f);
        *out++ = static_cast<std::int16_t>(std::clamp<long>(value, -32768, 32767));
      }
      total += static_cast<std::uint32_t>(got);
      if (got < wanted) break;
    }
    return total;
  }

  // What libsndfile reads, unless it opened the file by its name.
  std::unique_ptr<DecoderFile> source_;
  std::unique_ptr<SNDFILE, SndfileCloser> file_;
  // Staging for the float samples of the encodings that are decoded; empty for raw PCM.
  std::vector<float> decoded_;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenSndfileDecoder(const std::string& fileName) {
  auto source = std::make_unique<DecoderFile>(fileName);
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(
      sf_open_virtual(&sourceIo, SFM_READ, &info, source.get()));
  // Files without a header (raw mu-law .au, .vox, .gsm) are known by their name's extension,
  // which libsndfile sees only when it opens the file by its name.
  if (!file && sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) {
    source.reset();
    info = SF_INFO{};
    file.reset(sf_open(fileName.c_str(), SFM_READ, &info));
  }
  if (!file) {
    // A header that could not be read is the system's failure, not a malformed file.
    if (source) source->CheckReads();
    Fail(nullptr);
  }
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) return nullptr;
  return std::make_unique<SndfileDecoder>(std::move(source), std::move(file), info);
}

}  // namespace turnova
