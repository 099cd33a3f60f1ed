/*
 * Places each recording at its frame in a running sum, then moves the sum up to a given time into
 * the file. Both steps reuse one sample buffer, so its contents matter only within a call. The
 * file handle also marks the state: while it is set the file is unfinished, and failure or
 * destruction removes it.
 */
#include "tools/mixdown_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace turnova::tool {

namespace {

constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBits = 16;

}  // namespace

MixdownWriter::MixdownWriter(const std::string& path, std::uint32_t rate)
    : path_(path), rate_(rate) {
  std::string error;
  file_ = CreateSoundFile(path, rate, error);
  if (file_ == nullptr) throw std::runtime_error(error);
}

MixdownWriter::~MixdownWriter() { Discard(); }

void MixdownWriter::Discard() {
  if (file_ == nullptr) return;
  // The file is closed before it is removed by name, and the null handle makes a second call, such
  // as the destructor's after Fail, do nothing.
  file_.reset();
  std::remove(path_.c_str());
}

void MixdownWriter::Fail(const std::string& reason) {
  Discard();
  throw std::runtime_error("Cannot write " + path_ + ": " + reason);
}

void MixdownWriter::Add(const VirtualSoundBackend::Recording& recording) {
  const WAVEFORMATEX& format = recording.format;
  if (format.nChannels != kChannels || format.wBitsPerSample != kBits ||
      format.nSamplesPerSec != rate_) {
    throw std::runtime_error("A stream played in a format the mixdown does not take.");
  }
  stereo_.resize(recording.bytes.size() / 2);
  std::memcpy(stereo_.data(), recording.bytes.data(), stereo_.size() * 2);
  // A stream never plays before what was written, but a rounding of its start may put its first
  // frame one behind: that frame is left out.
  sum_.Add(FrameAt(recording.startMs) + recording.drainedFrames, stereo_.data(),
           stereo_.size() / kChannels);
}

void MixdownWriter::WriteUntil(std::uint64_t ms) {
  // Frames round down: at 44100 Hz, 10 ms is frame 441 and 15 ms is frame 661.
  sum_.TakeUntil(FrameAt(ms), stereo_);
  if (stereo_.empty()) return;
  if (!holdsSound_) {
    holdsSound_ = std::any_of(stereo_.begin(), stereo_.end(),
                              [](std::int16_t sample) { return sample != 0; });
  }
  if (!file_->Write(stereo_.data(), stereo_.size() / kChannels)) Fail(file_->Error());
}

void MixdownWriter::Finish() {
  if (!file_->Close()) Fail(file_->Error());
  // Without a handle the destructor leaves the finished file in place; nothing may be written
  // after this.
  file_.reset();
}

}  // namespace turnova::tool
