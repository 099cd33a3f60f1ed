#include "recording/tap_reader.h"

#include <algorithm>
#include <limits>

#include "engine/pcm_samples.h"
#include "platform/clock.h"

namespace turnova {

namespace {

// Where the reader's timeline puts the first tick it reads: far enough in that every tick the
// 32-bit clock can name around it still lies after the timeline's start (2^32 ms), and a whole
// number of seconds, so a millisecond is the same number of frames everywhere on it.
constexpr std::int64_t kOriginMs = 5'000'000'000;
// A block that comes this long after its place (in tenths of a second) was played after a
// stall, with the room hearing nothing of its stream meanwhile; callbacks that are merely late
// stay well inside it.
constexpr std::int64_t kStallTenths = 1;
// How long, on the clock, a stream delivers after it was placed before its place is sure.
constexpr std::int64_t kSettleTenths = 5;
// A block placed further than this (in seconds) after the latest reading of the clock cannot
// have played there: a device renders at most its buffer ahead (its ring holds four seconds).
constexpr std::int64_t kAheadSeconds = 5;

}  // namespace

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

std::int64_t TapReader::FrameAt(std::uint32_t tick) const {
  return (clockMs_ + tick_difference(tick, clockTick_)) * rate_ / 1000;
}

void TapReader::MoveSource(Placement& placement, std::int64_t anchor) {
  const std::int64_t by = anchor - placement.anchor;
  placement.anchor = anchor;
  const auto taken = static_cast<std::int64_t>(sum_.Taken());
  placement.runStart = placement.end + by;
  for (Added& block : placement.added) {
    const std::uint64_t frames = block.stereo.size() / 2;
    if (block.first < taken) continue;
    placement.runStart = std::min(placement.runStart, block.first + by);
    sum_.Remove(static_cast<std::uint64_t>(block.first), block.stereo.data(), frames);
    block.first += by;
    sum_.Add(static_cast<std::uint64_t>(block.first), block.stereo.data(), frames);
  }
}

void TapReader::ReadSource(TapSource& source, Placement& placement) {
  const WAVEFORMATEX& format = source.Format();
  // What the sum has taken of the source's blocks stays where it is.
  while (!placement.added.empty() &&
         placement.added.front().first +
                 static_cast<std::int64_t>(placement.added.front().stereo.size() / 2) <=
             static_cast<std::int64_t>(sum_.Taken())) {
    placement.added.pop_front();
  }
  while (source.Ring(reader_).Pop(block_)) {
    if (format.nSamplesPerSec != rate_) continue;
    const std::size_t frames = block_.bytes.size() / format.nBlockAlign;
    const auto firstFrame = static_cast<std::int64_t>(block_.firstFrame);
    // The block was rendered by its tick: it began one block's length before.
    const std::int64_t stamp = FrameAt(block_.tick);
    const std::int64_t start = stamp - static_cast<std::int64_t>(frames);
    const std::int64_t place = placement.anchor + firstFrame;
    if (!placement.placed) {
      std::int64_t from = start;
      // A stream's first block plays after the stream was opened.
      if (firstFrame == 0) {
        const std::int32_t opened = std::min(tick_difference(source.OpenTick(), block_.tick), 0);
        from = std::max(from, stamp + std::int64_t{opened} * rate_ / 1000);
      }
      placement.anchor = from - firstFrame;
      placement.placed = true;
      placement.runStart = from;
      placement.runFirstStamp = stamp;
    } else if (start - place > rate_ * kStallTenths / 10 ||
               place - FrameAt(clockTick_) > rate_ * kAheadSeconds) {
      MoveSource(placement, start - firstFrame);
      placement.runFirstStamp = stamp;
    }
    placement.runLatestStamp = stamp;
    const std::int64_t first = placement.anchor + firstFrame;
    placement.end = first + static_cast<std::int64_t>(frames);
    latest_ = std::max(latest_, placement.end);
    // Before the timeline's start is before anything the sum could still take.
    if (first < 0) continue;
    Added& added =
        placement.added.emplace_back(Added{first, std::vector<std::int16_t>(frames * 2)});
    const std::uint8_t* frame = block_.bytes.data();
    for (std::size_t i = 0; i < frames; ++i, frame += format.nBlockAlign) {
      float left, right;
      ReadStereoFrame(frame, format.nChannels, format.wBitsPerSample, left, right);
      WriteSample(reinterpret_cast<std::uint8_t*>(&added.stereo[2 * i]), 16, left);
      WriteSample(reinterpret_cast<std::uint8_t*>(&added.stereo[2 * i + 1]), 16, right);
    }
    sum_.Add(static_cast<std::uint64_t>(first), added.stereo.data(), frames);
  }
}

std::int64_t TapReader::CompleteUntil(const Placement& placement) const {
  const bool sure =
      placement.runLatestStamp - placement.runFirstStamp >= rate_ * kSettleTenths / 10;
  return sure ? placement.end : placement.runStart;
}

std::uint64_t TapReader::Read() {
  const auto sources = tap_.Sources();
  if (sources.empty() && !clockKnown_) return sum_.Taken();
  // The clock is read before the blocks: a stream opened after this reading plays after it.
  const std::uint32_t tick = tap_.LatestTick();
  if (!clockKnown_) {
    clockKnown_ = true;
    clockTick_ = tick;
    clockMs_ = kOriginMs;
  } else if (const std::int32_t passed = tick_difference(tick, clockTick_); passed > 0) {
    clockTick_ = tick;
    clockMs_ += passed;
  }
  std::int64_t complete = std::numeric_limits<std::int64_t>::max();
  for (const auto& source : sources) {
    Placement& placement = placements_[source.get()];
    ReadSource(*source, placement);
    if (source->Closed() || source->Format().nSamplesPerSec != rate_) continue;
    // A stream that has not played yet plays after it was opened.
    complete = std::min(complete,
                        placement.placed ? CompleteUntil(placement) : FrameAt(source->OpenTick()));
  }
  // Sources that are gone are no longer waited for.
  std::erase_if(placements_, [&](const auto& entry) {
    return std::none_of(sources.begin(), sources.end(),
                        [&](const auto& source) { return source.get() == entry.first; });
  });
  const std::int64_t now = FrameAt(clockTick_);
  const auto taken = static_cast<std::int64_t>(sum_.Taken());
  complete = std::min({complete, latest_, now});
  return static_cast<std::uint64_t>(
      std::max({complete, std::min(latest_, now) - std::int64_t{rate_}, taken, std::int64_t{0}}));
}

std::uint64_t TapReader::ReadAll() {
  Read();
  return std::max(static_cast<std::uint64_t>(std::max<std::int64_t>(latest_, 0)), sum_.Taken());
}

}  // namespace turnova
