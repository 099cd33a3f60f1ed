extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/audio_decoder.h"
#include "engine/decoder_file.h"
#include "engine/dshow_check.h"

namespace turnova {

namespace {

constexpr int kBitsPerSample = 16;
constexpr int kIoBufferSize = 64 * 1024;
// How far before a seek's frame decoding starts, so that the frame is decoded as a straight
// decode has it: an AAC frame overlaps the one before it (and HE-AAC's band replication looks
// further back), so a fresh decoder is given a few frames first. ALAC frames stand alone; the
// decode there costs little.
constexpr std::int64_t kSeekPreroll = 4 * 1024;

struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct IoFreer {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

int ReadSource(void* file, std::uint8_t* data, int size) {
  const ssize_t n = static_cast<DecoderFile*>(file)->Read(data, static_cast<std::size_t>(size));
  if (n < 0) return AVERROR(errno);
  return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

std::int64_t SeekSource(void* file, std::int64_t offset, int whence) {
  DecoderFile& source = *static_cast<DecoderFile*>(file);
  if (whence & AVSEEK_SIZE) return source.Length();
  return source.Seek(static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
}

// Interleaved 16-bit samples of `frame` from `first` on, `count` of them per channel: floats
// rounded to the nearest at full scale 1.0 and clipped, as the reader decodes every coded
// format; wider integers rounded to their top 16 bits.
void ToPcm16(const AVFrame& frame, int channels, int first, int count, std::int16_t* out) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  for (int i = first; i < first + count; ++i) {
    for (int c = 0; c < channels; ++c) {
      const int plane = planar ? c : 0;
      const int index = planar ? i : i * channels + c;
      long value = 0;
      switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_FLT:
          value = std::lrint(reinterpret_cast<const float*>(frame.extended_data[plane])[index] *
                             32768.0f);
          break;
        case AV_SAMPLE_FMT_S16:
          value = reinterpret_cast<const std::int16_t*>(frame.extended_data[plane])[index];
          break;
        default:  // AV_SAMPLE_FMT_S32, checked at open
          value = (std::int64_t{
                       reinterpret_cast<const std::int32_t*>(frame.extended_data[plane])[index]} +
                   0x8000) >>
                  16;
          break;
      }
      *out++ = static_cast<std::int16_t>(std::clamp<long>(value, -32768, 32767));
    }
  }
}

bool DecodableSampleFormat(AVSampleFormat format) {
  const AVSampleFormat packed = av_get_packed_sample_fmt(format);
  return packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_S16 || packed == AV_SAMPLE_FMT_S32;
}

// The frames a packet adds to the stream: none for a packet the container marks to be dropped
// (the encoder's priming), and less the samples it says to skip at either end.
std::int64_t PresentedFrames(const AVPacket& packet, AVRational timeBase, int rate) {
  if (packet.flags & AV_PKT_FLAG_DISCARD) return 0;
  std::int64_t frames = av_rescale_q(packet.duration, timeBase, AVRational{1, rate});
  std::size_t size = 0;
  if (const std::uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
      skip != nullptr && size >= 8) {
    frames -= std::int64_t{AV_RL32(skip)} + AV_RL32(skip + 4);
  }
  return std::max<std::int64_t>(frames, 0);
}

// AAC and ALAC in an MP4 (M4A) container through FFmpeg: 16-bit signed PCM at the stream's rate
// and channel count, like every coded format the reader plays. Frame 0 is the first frame after
// the encoder's priming and the length is the one the container states (its edit list), so the
// padding after the last frame is left out; what comes between is FFmpeg's own decode.
class M4aDecoder final : public AudioDecoder {
 public:
  explicit M4aDecoder(const std::string& fileName) : file_(fileName) {
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!packet_ || !frame_ || buffer == nullptr) {
      av_free(buffer);
      Fail(AVERROR(ENOMEM));
    }
    io_.reset(
        avio_alloc_context(buffer, kIoBufferSize, 0, &file_, ReadSource, nullptr, SeekSource));
    if (!io_) {
      av_free(buffer);
      Fail(AVERROR(ENOMEM));
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) Fail(AVERROR(ENOMEM));
    context->pb = io_.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the MP4 family's demuxer: what it cannot read belongs to the other decoders.
    const int opened = avformat_open_input(&context, nullptr, av_find_input_format("mov"), nullptr);
    if (opened < 0) Fail(opened);
    format_context_.reset(context);
    OpenStream();
    frames_ = CountFrames();
    Seek(0);
  }

  std::uint32_t Read(void* buffer, std::uint32_t frames) override {
    auto* out = static_cast<std::int16_t*>(buffer);
    std::uint32_t total = 0;
    while (total < frames && position_ < frames_) {
      if (pending_ == 0 && !DecodeFrame()) break;
      const auto count = static_cast<int>(
          std::min<std::int64_t>({pending_, std::int64_t{frames - total}, frames_ - position_}));
      ToPcm16(*frame_, format_.nChannels, frame_->nb_samples - pending_, count,
              out + std::size_t{total} * format_.nChannels);
      pending_ -= count;
      total += static_cast<std::uint32_t>(count);
      position_ += count;
    }
    return total;
  }

  void Seek(std::int64_t frame) override {
    file_.ForgetBuffered();
    OpenCodec();
    pending_ = 0;
    ended_ = false;
    position_ = 0;
    // A track of no samples at all has nothing to seek in.
    if (avformat_index_get_entries_count(stream_) == 0) return;
    const std::int64_t from = frame - kSeekPreroll;
    // From the start the container's first packet comes again, priming and all, and the frames
    // are counted as a straight decode counts them; elsewhere by the time stamp of the first
    // frame decoded.
    const bool fromStart = from <= 0;
    const std::int64_t target =
        fromStart ? avformat_index_get_entry(stream_, 0)->timestamp
                  : av_rescale_q(from, AVRational{1, static_cast<int>(format_.nSamplesPerSec)},
                                 stream_->time_base);
    const int sought =
        avformat_seek_file(format_context_.get(), stream_->index,
                           std::numeric_limits<std::int64_t>::min(), target, target, 0);
    if (sought < 0) Fail(sought);
    if (!fromStart) position_ = -1;
    while (position_ < frame) {
      if (pending_ == 0 && !DecodeFrame()) break;
      if (position_ < 0) position_ = FramePosition();
      const std::int64_t skipped = std::min<std::int64_t>(pending_, frame - position_);
      if (skipped < 0) break;  // the frame landed on starts after the target
      pending_ -= static_cast<int>(skipped);
      position_ += skipped;
      if (pending_ > 0) break;
    }
    position_ = std::max<std::int64_t>(position_, 0);
  }

 private:
  [[noreturn]] static void Fail(int error) { RaiseReaderFailure(FfmpegResult(error)); }

  void OpenStream() {
    const int index =
        av_find_best_stream(format_context_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) RaiseReaderFailure(reader_result::kNoStream);
    for (unsigned i = 0; i < format_context_->nb_streams; ++i) {
      if (static_cast<int>(i) != index) format_context_->streams[i]->discard = AVDISCARD_ALL;
    }
    stream_ = format_context_->streams[index];
    const AVCodecParameters& parameters = *stream_->codecpar;
    if (parameters.codec_id != AV_CODEC_ID_AAC && parameters.codec_id != AV_CODEC_ID_ALAC) {
      RaiseReaderFailure(reader_result::kNoStream);
    }
    OpenCodec();
    if (!DecodableSampleFormat(codec_->sample_fmt)) RaiseReaderFailure(reader_result::kNoStream);
    SetFormat(codec_->sample_rate, codec_->ch_layout.nb_channels, kBitsPerSample);
  }

  // A fresh decoder for the stream. A flushed one would keep the state of its noise generator
  // (AAC's noise substitution), and a stretch decoded again would not sound as it did.
  void OpenCodec() {
    const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (codec == nullptr) Fail(AVERROR_DECODER_NOT_FOUND);
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_) Fail(AVERROR(ENOMEM));
    Check(avcodec_parameters_to_context(codec_.get(), stream_->codecpar));
    codec_->thread_count = 1;
    codec_->pkt_timebase = stream_->time_base;
    Check(avcodec_open2(codec_.get(), codec, nullptr));
  }

  // Every packet is read once, none decoded: their durations in the container add up to the
  // length, as far as the file holds them whole.
  std::int64_t CountFrames() {
    std::int64_t frames = 0;
    while (ReadPacket()) {
      frames +=
          PresentedFrames(*packet_, stream_->time_base, static_cast<int>(format_.nSamplesPerSec));
      av_packet_unref(packet_.get());
    }
    return frames;
  }

  // The next packet of the stream, whole; false at the end of the stream or of what the file
  // holds of it.
  bool ReadPacket() {
    for (;;) {
      const int result = av_read_frame(format_context_.get(), packet_.get());
      if (result == AVERROR_EOF) return false;
      if (result < 0) {
        file_.CheckReads();
        return false;
      }
      if (packet_->stream_index != stream_->index) {
        av_packet_unref(packet_.get());
        continue;
      }
      if (packet_->flags & AV_PKT_FLAG_CORRUPT) {
        av_packet_unref(packet_.get());
        return false;
      }
      return true;
    }
  }

  // Decodes the next frame of sound into frame_, its samples all pending; false at the end.
  // A packet the decoder refuses is left out, as FFmpeg's own decode leaves it.
  bool DecodeFrame() {
    for (;;) {
      const int received = avcodec_receive_frame(codec_.get(), frame_.get());
      if (received == 0) {
        if (frame_->nb_samples <= 0) continue;
        if (frame_->ch_layout.nb_channels != format_.nChannels ||
            frame_->sample_rate != static_cast<int>(format_.nSamplesPerSec) ||
            !DecodableSampleFormat(static_cast<AVSampleFormat>(frame_->format))) {
          continue;  // a frame of another layout would not fit the stream's format
        }
        pending_ = frame_->nb_samples;
        return true;
      }
      if (received == AVERROR_EOF || ended_) return false;
      if (received != AVERROR(EAGAIN)) Fail(received);
      if (!ReadPacket()) {
        ended_ = true;
        avcodec_send_packet(codec_.get(), nullptr);
        continue;
      }
      const int sent = avcodec_send_packet(codec_.get(), packet_.get());
      av_packet_unref(packet_.get());
      if (sent < 0 && sent != AVERROR_INVALIDDATA) Fail(sent);
    }
  }

  // The frame of the stream where frame_ starts, by its time stamp.
  std::int64_t FramePosition() const {
    const std::int64_t stamp = frame_->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(stamp, stream_->time_base,
                        AVRational{1, static_cast<int>(format_.nSamplesPerSec)});
  }

  void Check(int result) const {
    if (result < 0) Fail(result);
  }

  // Read through io_ by the demuxer until it goes.
  DecoderFile file_;
  std::unique_ptr<AVIOContext, IoFreer> io_;
  std::unique_ptr<AVFormatContext, FormatCloser> format_context_;
  std::unique_ptr<AVCodecContext, CodecFreer> codec_;
  std::unique_ptr<AVPacket, PacketFreer> packet_;
  std::unique_ptr<AVFrame, FrameFreer> frame_;
  AVStream* stream_ = nullptr;
  // The frame of the stream the next sample handed out belongs to.
  std::int64_t position_ = 0;
  // Samples per channel at the end of frame_ not handed out yet.
  int pending_ = 0;
  // The demuxer has no more packets; the decoder has been told so.
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenM4aDecoder(const std::string& fileName) {
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  return std::make_unique<M4aDecoder>(fileName);
}

}  // namespace turnova
