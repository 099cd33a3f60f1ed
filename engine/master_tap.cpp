#include "engine/master_tap.h"

#include <utility>

namespace turnova {

TapSource::TapSource(const WAVEFORMATEX& format, std::uint64_t startMs, std::size_t ringBytes,
                     const std::atomic<bool>& active)
    : format_(format), startMs_(startMs), active_(active), ring_(ringBytes) {}

void TapSource::Feed(const void* bytes, std::uint32_t frames) {
  if (active_.load(std::memory_order_acquire)) {
    ring_.Push(played_, static_cast<const std::uint8_t*>(bytes), frames * format_.nBlockAlign);
  }
  played_ += frames;
}

MasterTap::MasterTap(std::function<std::uint64_t()> clockMs, std::size_t ringBytes)
    : clockMs_(std::move(clockMs)), ringBytes_(ringBytes) {}

std::shared_ptr<TapSource> MasterTap::Open(const WAVEFORMATEX& format) {
  auto source = std::make_shared<TapSource>(format, clockMs_(), ringBytes_, active_);
  std::lock_guard lock(mutex_);
  sources_.push_back(source);
  return source;
}

std::vector<std::shared_ptr<TapSource>> MasterTap::Sources() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<TapSource>> live;
  for (auto& source : sources_) {
    // A closed source's stream no longer plays, so an empty ring stays empty.
    if (source->Closed() && source->Ring().Empty()) {
      droppedByForgotten_ += source->Ring().DroppedBlocks();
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
  for (const auto& source : sources_) dropped += source->Ring().DroppedBlocks();
  return dropped;
}

}  // namespace turnova
