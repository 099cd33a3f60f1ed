#pragma once

#include <atomic>
#include <cstdint>

#include "engine/secondary_buffer.h"

namespace turnova {

// Sends what one buffer plays to a buffer of the same format on another device (the DJ's
// headphones), frame for frame and in step. The feeding buffer's audio thread copies the frames
// its cursor passes, taken `lead` frames ahead of the cursor, into the other buffer's ring
// `lead` frames ahead of where that one plays: the same frame is under both cursors at once. The
// main thread keeps the distance steady by nudging the other buffer's frequency, so two devices,
// each with a clock of its own, do not drift apart.
class CueSend {
 public:
  // Main thread, before the send is set on `source`: `target` (stopped, in the same format, its
  // cursor at its start) starts with the `lead` frames `source` plays next, so the headphones
  // hear a start or a resume from its first frame, and silence after them. It plays once the
  // send is set on `source`.
  CueSend(SecondaryBuffer& source, SecondaryBuffer& target, std::uint32_t leadFrames);

  // Audio thread of the feeding buffer: its cursor moves from `cursor` by `frames` frames of its
  // looping ring `ring` (`ringFrames` frames of `blockAlign` bytes, the target's format).
  void Feed(const std::uint8_t* ring, std::uint32_t ringFrames, std::uint32_t blockAlign,
            std::uint32_t cursor, std::uint64_t frames);

  // Audio thread of the feeding buffer: it has run dry. The target falls silent where it is
  // rather than play on into what its ring held before; the next Feed writes on from where it
  // stood, so both go on in step.
  void Dry() {
    dry_ = true;
    target_.HoldForFeeder();
  }

  // Main thread: the target plays at the feeding buffer's `frequency`, a little faster or slower
  // while the frames fed are a little more or fewer than `lead` ahead of it; when they are far
  // more or fewer, its cursor jumps to the right place.
  void KeepInStep(std::uint32_t frequency);
  std::uint32_t LeadFrames() const { return lead_; }

 private:
  SecondaryBuffer& target_;
  const std::uint32_t lead_;
  // Audio thread only (the main thread's until the send is set): the feeding ring's next frame
  // to copy, and where it goes in the target's ring.
  std::uint32_t readFrame_;
  std::uint32_t writeFrame_;
  bool dry_ = false;
  std::atomic<std::uint64_t> fed_{0};
  // Main thread: frames the target played before its cursor last jumped.
  std::int64_t playedBase_ = 0;
};

}  // namespace turnova
