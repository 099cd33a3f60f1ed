/*
 * Passes the sound of each output stream from its audio callback to the readers through one ring
 * per reader. Feed copies a block, with its frame position and clock stamp, into the rings whose
 * reader is listening; a reader gets the sources from Sources and empties its own ring. The mutex
 * guards the source list and the drop count of forgotten sources, and Feed does not take it.
 */
#include "engine/master_tap.h"

#include <algorithm>
#include <utility>

namespace turnova {

TapSource::TapSource(MasterTap& tap, const WAVEFORMATEX& format, std::uint32_t openTick,
                     std::size_t ringBytes)
    : tap_(tap), format_(format), openTick_(openTick) {
  for (auto& ring : rings_) ring = std::make_unique<TapRing>(ringBytes);
}

void TapSource::Feed(const void* bytes, std::uint32_t frames) {
  // A callback that played nothing leaves nothing to read.
  if (frames == 0) return;
  // The clock is read at most once a call, so both rings get the same stamp for the same block.
  bool stamped = false;
  std::uint32_t tick = 0;
  for (std::size_t reader = 0; reader < kReaders; ++reader) {
    if (!tap_.Listening(reader)) continue;
    // The monotonic clock is read without a system call (the vDSO), so the callback may.
    if (!std::exchange(stamped, true)) tick = tap_.Tick();
    rings_[reader]->Push(played_, tick, static_cast<const std::uint8_t*>(bytes),
                         frames * format_.nBlockAlign);
  }
  // Counts even with nobody listening: after 480 unheard frames, a reader's first block is pushed
  // at position 480, not 0.
  played_ += frames;
}

bool TapSource::Empty() const {
  return std::all_of(rings_.begin(), rings_.end(), [](const auto& ring) { return ring->Empty(); });
}

std::uint64_t TapSource::DroppedBlocks() const {
  std::uint64_t dropped = 0;
  for (const auto& ring : rings_) dropped += ring->DroppedBlocks();
  return dropped;
}

MasterTap::MasterTap(std::function<std::uint32_t()> tick, std::size_t ringBytes)
    : tick_(std::move(tick)), ringBytes_(ringBytes) {}

std::uint32_t MasterTap::Tick() {
  const std::uint32_t tick = tick_();
  latestTick_.store(tick, std::memory_order_release);
  return tick;
}

std::shared_ptr<TapSource> MasterTap::Open(const WAVEFORMATEX& format) {
  auto source = std::make_shared<TapSource>(*this, format, Tick(), ringBytes_);
  std::lock_guard lock(mutex_);
  sources_.push_back(source);
  return source;
}

std::vector<std::shared_ptr<TapSource>> MasterTap::Sources() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<TapSource>> live;
  // Closed is tested before Empty; the other way round, a block pushed between the two tests could
  // be lost with its source.
  for (auto& source : sources_) {
    // A closed source's stream no longer plays, so an empty ring stays empty.
    if (source->Closed() && source->Empty()) {
      // Keeps the total from falling when the source goes.
      droppedByForgotten_ += source->DroppedBlocks();
      continue;
    }
    live.push_back(source);
  }
  sources_ = live;
  return live;
}

std::uint64_t MasterTap::DroppedBlocks() {
  std::lock_guard lock(mutex_);
  std::uint64_t dropped = droppedByForgotten_;
  for (const auto& source : sources_) dropped += source->DroppedBlocks();
  return dropped;
}

}  // namespace turnova
