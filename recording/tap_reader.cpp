/*
 * Drains the tap's rings into a StreamSum and works out up to which frame that sum may be taken.
 * Blocks are converted to 16-bit stereo and placed at their source's start plus their own frame
 * number. Read goes by the open source that is furthest behind, within a limit of one second, and
 * the owner passes the result to the sum's TakeUntil.
 */
#include "recording/tap_reader.h"

#include <algorithm>

#include "engine/pcm_samples.h"

namespace turnova {

TapReader::TapReader(MasterTap& tap, std::size_t reader, std::uint32_t rate)
    : tap_(tap), reader_(reader), rate_(rate) {
  sum_.StartAtFirst();
  // What the tap pushed while an earlier reader stopped belongs to that one.
  Discard();
}

TapReader::~TapReader() { Discard(); }

void TapReader::Discard() {
  for (const auto& source : tap_.Sources()) {
    while (source->Ring(reader_).Pop(block_)) {
    }
  }
}

void TapReader::ReadSource(TapSource& source) {
  const WAVEFORMATEX& format = source.Format();
  // Milliseconds become frames: 1500 ms at a rate of 48000 is frame 72000.
  const std::uint64_t start = source.StartMs() * rate_ / 1000;
  while (source.Ring(reader_).Pop(block_)) {
    // The block is already popped, so the ring still empties; a source at another rate gets no
    // entry in ends_ and holds nothing back.
    if (format.nSamplesPerSec != rate_) continue;
    const std::size_t frames = block_.bytes.size() / format.nBlockAlign;
    stereo_.resize(frames * 2);
    const std::uint8_t* frame = block_.bytes.data();
    for (std::size_t i = 0; i < frames; ++i, frame += format.nBlockAlign) {
      float left, right;
      ReadStereoFrame(frame, format.nChannels, format.wBitsPerSample, left, right);
      WriteSample(reinterpret_cast<std::uint8_t*>(&stereo_[2 * i]), 16, left);
      WriteSample(reinterpret_cast<std::uint8_t*>(&stereo_[2 * i + 1]), 16, right);
    }
    sum_.Add(start + block_.firstFrame, stereo_.data(), frames);
    ends_[&source] = start + block_.firstFrame + frames;
    latest_ = std::max(latest_, start + block_.firstFrame + frames);
  }
}

std::uint64_t TapReader::Read() {
  const auto sources = tap_.Sources();
  std::uint64_t complete = UINT64_MAX;
  for (const auto& source : sources) {
    ReadSource(*source);
    const auto end = ends_.find(source.get());
    if (end != ends_.end() && !source->Closed()) complete = std::min(complete, end->second);
  }
  // Sources that are gone are no longer waited for.
  std::erase_if(ends_, [&](const auto& entry) {
    return std::none_of(sources.begin(), sources.end(),
                        [&](const auto& source) { return source.get() == entry.first; });
  });
  // With no open source that has delivered, complete is still UINT64_MAX and comes down to
  // latest_.
  complete = std::min(complete, latest_);
  // At 48000 Hz, open sources ending at 100000 and 20000 give 52000 if no more was taken yet.
  // Taken() is the floor, so the result does not fall behind what has left the sum.
  return std::max({complete, latest_ > rate_ ? latest_ - rate_ : 0, sum_.Taken()});
}

std::uint64_t TapReader::ReadAll() {
  Read();
  return std::max(latest_, sum_.Taken());
}

}  // namespace turnova
