#include "tools/mixdown_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/wave_file.h"

namespace turnova::tool {

namespace {

constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBits = 16;

}  // namespace

MixdownWriter::MixdownWriter(const std::string& path, std::uint32_t rate)
    : path_(path), rate_(rate), file_(std::fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) Fail();
  unfinished_ = true;
  // The sizes are written once the length is known.
  const std::string header = WaveFileHeader(PcmFormat(rate_, kChannels, kBits), 0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) Fail();
}

MixdownWriter::~MixdownWriter() { Discard(); }

void MixdownWriter::Discard() {
  if (file_ != nullptr) std::fclose(std::exchange(file_, nullptr));
  if (std::exchange(unfinished_, false)) std::remove(path_.c_str());
}

void MixdownWriter::Fail() {
  const std::string reason = std::strerror(errno);
  Discard();
  throw std::runtime_error("Cannot write " + path_ + ": " + reason);
}

void MixdownWriter::Add(const VirtualSoundBackend::Recording& recording) {
  const WAVEFORMATEX& format = recording.format;
  if (format.nChannels != kChannels || format.wBitsPerSample != kBits ||
      format.nSamplesPerSec != rate_) {
    throw std::runtime_error("A stream played in a format the mixdown does not take.");
  }
  const std::uint64_t first = FrameAt(recording.startMs) + recording.drainedFrames;
  const std::size_t frames = recording.bytes.size() / format.nBlockAlign;
  // A stream never plays before what was written, but a rounding of its start may put its first
  // frame one behind.
  const std::uint64_t skip =
      first < written_ ? std::min<std::uint64_t>(written_ - first, frames) : 0;
  const std::uint64_t offset = first + skip - written_;
  const std::size_t needed = static_cast<std::size_t>(offset + frames - skip) * kChannels;
  if (pending_.size() < needed) pending_.resize(needed, 0);
  for (std::size_t frame = skip; frame < frames; ++frame) {
    for (int side = 0; side < kChannels; ++side) {
      std::int16_t sample;
      std::memcpy(&sample, recording.bytes.data() + frame * format.nBlockAlign + 2 * side, 2);
      pending_[static_cast<std::size_t>(offset + frame - skip) * kChannels + side] += sample;
    }
  }
}

void MixdownWriter::WriteUntil(std::uint64_t ms) {
  const std::uint64_t until = FrameAt(ms);
  if (until <= written_) return;
  const auto frames = static_cast<std::size_t>(until - written_);
  if (pending_.size() < frames * kChannels) pending_.resize(frames * kChannels, 0);
  std::vector<std::int16_t> out(frames * kChannels);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The sum saturates, as a sound server's does.
    out[i] = static_cast<std::int16_t>(
        std::clamp<std::int32_t>(pending_[i], std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max()));
  }
  if (!holdsSound_) {
    holdsSound_ =
        std::any_of(out.begin(), out.end(), [](std::int16_t sample) { return sample != 0; });
  }
  if (std::fwrite(out.data(), sizeof out[0], out.size(), file_) != out.size()) Fail();
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(out.size()));
  written_ = until;
}

void MixdownWriter::Finish() {
  const std::uint64_t bytes = written_ * kChannels * (kBits / 8);
  if (bytes > std::numeric_limits<std::uint32_t>::max() - 36) {
    throw std::runtime_error("Too much audio for a WAV file: " + path_);
  }
  const std::string header =
      WaveFileHeader(PcmFormat(rate_, kChannels, kBits), static_cast<std::uint32_t>(bytes));
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::fflush(file_) != 0) {
    Fail();
  }
  // Closing hands the last bytes to the file system, which may still refuse them.
  if (std::fclose(std::exchange(file_, nullptr)) != 0) Fail();
  unfinished_ = false;
}

}  // namespace turnova::tool
