/*
 * Passes the sound of each output stream to the readers through one ring per stream and reader.
 * Open() lists a source, Feed() pushes its blocks to the listening readers, and Sources() hands
 * out the list while pruning it. The mutex guards the list and the carried drop count; Feed() does
 * not take it and checks the tap's atomic flags, which sources hold by reference, so the tap must
 * outlive feeding.
 */
#include "engine/master_tap.h"

#include <algorithm>
#include <utility>

namespace turnova {

TapSource::TapSource(const WAVEFORMATEX& format, std::uint64_t startMs, std::size_t ringBytes,
                     const Listening& listening)
    : format_(format), startMs_(startMs), listening_(listening) {
  for (auto& ring : rings_) ring = std::make_unique<TapRing>(ringBytes);
}

void TapSource::Feed(const void* bytes, std::uint32_t frames) {
  for (std::size_t reader = 0; reader < kReaders; ++reader) {
    if (listening_[reader].load(std::memory_order_acquire)) {
      rings_[reader]->Push(played_, static_cast<const std::uint8_t*>(bytes),
                           frames * format_.nBlockAlign);
    }
  }
  // Advances even with nobody listening: after 480 unheard frames, the next block is pushed at
  // position 480.
  played_ += frames;
}

// One reader's unread sound keeps a closed source listed for both.
bool TapSource::Empty() const {
  return std::all_of(rings_.begin(), rings_.end(), [](const auto& ring) { return ring->Empty(); });
}

std::uint64_t TapSource::DroppedBlocks() const {
  std::uint64_t dropped = 0;
  for (const auto& ring : rings_) dropped += ring->DroppedBlocks();
  return dropped;
}

MasterTap::MasterTap(std::function<std::uint64_t()> clockMs, std::size_t ringBytes)
    : clockMs_(std::move(clockMs)), ringBytes_(ringBytes) {}

std::shared_ptr<TapSource> MasterTap::Open(const WAVEFORMATEX& format) {
  auto source = std::make_shared<TapSource>(format, clockMs_(), ringBytes_, listening_);
  std::lock_guard lock(mutex_);
  sources_.push_back(source);
  return source;
}

std::vector<std::shared_ptr<TapSource>> MasterTap::Sources() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<TapSource>> live;
  for (auto& source : sources_) {
    // A closed source's stream no longer plays, so an empty ring stays empty.
    if (source->Closed() && source->Empty()) {
      // Carried over before the source goes, so the total never falls.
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
