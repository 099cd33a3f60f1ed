/*
 * Encodes stereo frames into bytes in memory by giving libsndfile a virtual file whose callbacks
 * work on the encoder object. Encode pushes frames through the writer, the write callback appends
 * what libsndfile emits to pending_, and the caller receives that buffer by a swap. length_ keeps
 * growing although pending_ is emptied, so libsndfile sees one continuous file.
 */
#include "recording/stream_encoder.h"

#include <utility>

namespace turnova {

StreamEncoder::StreamEncoder(int format) : writer_(format) {}

StreamEncoder::~StreamEncoder() {
  // Closing can still call the write callback; the members it appends to live until this body has
  // ended.
  if (file_ != nullptr) sf_close(file_);
}

SF_VIRTUAL_IO StreamEncoder::Callbacks() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* self) { return static_cast<StreamEncoder*>(self)->length_; };
  io.seek = [](sf_count_t offset, int whence, void* self) {
    auto& encoder = *static_cast<StreamEncoder*>(self);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? encoder.position_
                                                 : encoder.length_;
    encoder.position_ = base + offset;
    return encoder.position_;
  };
  io.read = [](void*, sf_count_t, void*) { return sf_count_t{0}; };
  io.write = [](const void* bytes, sf_count_t count, void* self) {
    auto& encoder = *static_cast<StreamEncoder*>(self);
    // With length_ at 1000, going back to 0 to rewrite 200 header bytes stores nothing and only
    // moves position_ to 200.
    if (encoder.position_ == encoder.length_) {
      const auto* from = static_cast<const std::uint8_t*>(bytes);
      encoder.pending_.insert(encoder.pending_.end(), from, from + count);
      encoder.length_ += count;
    }
    // Dropped bytes are counted as written too, since a short count would look like a failed write
    // to libsndfile.
    encoder.position_ += count;
    return count;
  };
  io.tell = [](void* self) { return static_cast<StreamEncoder*>(self)->position_; };
  return io;
}

std::unique_ptr<StreamEncoder> StreamEncoder::Create(int format, std::uint32_t rate, int quality,
                                                     std::string& error) {
  // The object must exist before the file is opened: its address is what the callbacks receive,
  // and they can be called during the open.
  std::unique_ptr<StreamEncoder> encoder(new StreamEncoder(format));
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = format;
  SF_VIRTUAL_IO io = Callbacks();
  encoder->file_ = sf_open_virtual(&io, SFM_WRITE, &info, encoder.get());
  if (encoder->file_ == nullptr) {
    error = std::string("Não é possível codificar a transmissão: ") + sf_strerror(nullptr);
    return nullptr;
  }
  SetEncodingQuality(encoder->file_, format, quality);
  return encoder;
}

bool StreamEncoder::Encode(const std::int16_t* stereo, std::uint64_t frames,
                           std::vector<std::uint8_t>& out) {
  const auto count = static_cast<sf_count_t>(frames);
  const bool written = writer_.Write(file_, stereo, count) == count;
  // Clearing first means the swap leaves pending_ empty, with the caller's old capacity to reuse.
  out.clear();
  std::swap(out, pending_);
  return written;
}

void StreamEncoder::Finish(std::vector<std::uint8_t>& out) {
  // Closing flushes the encoder's last bytes into pending_, so it must come before the swap. The
  // handle is null afterwards, and Encode must not be called again.
  if (file_ != nullptr) sf_close(std::exchange(file_, nullptr));
  out.clear();
  std::swap(out, pending_);
}

}  // namespace turnova
