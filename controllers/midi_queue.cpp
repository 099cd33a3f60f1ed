#include "controllers/midi_queue.h"

namespace turnova {

void MidiQueue::push(const std::uint8_t* bytes, std::size_t size) {
  std::lock_guard lock(mutex_);
  // Once full, nothing more is kept until the queue is taken, so the gap is at its end.
  if (lost_ || bytes_.size() + size > limit_) {
    lost_ = true;
    return;
  }
  bytes_.insert(bytes_.end(), bytes, bytes + size);
}

bool MidiQueue::take(std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::lock_guard lock(mutex_);
  bytes.swap(bytes_);
  const bool lost = lost_;
  lost_ = false;
  return lost;
}

}  // namespace turnova
