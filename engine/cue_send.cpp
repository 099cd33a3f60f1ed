#include "engine/cue_send.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/secondary_buffer.h"

namespace turnova {

namespace {

// How far the target's frequency may stray from the feeding one's to make up a difference:
// far beyond two sound cards' drift, too little to be heard as a change of pitch.
constexpr double kMostNudge = 0.002;
// How long a small difference takes to be made up.
constexpr double kCatchUpSeconds = 10.0;
// A larger one (two devices that started playing at different moments) is jumped over.
constexpr double kJumpSeconds = 0.010;

}  // namespace

CueSend::CueSend(SecondaryBuffer& target, std::uint32_t leadFrames)
    : target_(target), lead_(leadFrames), writeFrame_(leadFrames % target.FrameCount()) {}

void CueSend::Feed(const std::uint8_t* ring, std::uint32_t ringFrames, std::uint32_t blockAlign,
                   std::uint32_t cursor, std::uint64_t frames) {
  const std::uint32_t targetFrames = target_.FrameCount();
  std::uint64_t from = (std::uint64_t{cursor} + lead_) % ringFrames;
  std::uint64_t left = frames;
  while (left > 0) {
    // One run that wraps in neither ring.
    const std::uint64_t run =
        std::min({left, ringFrames - from, std::uint64_t{targetFrames} - writeFrame_});
    void* first = nullptr;
    std::uint32_t firstLength = 0;
    const auto bytes = static_cast<std::uint32_t>(run * blockAlign);
    target_.Lock(writeFrame_ * blockAlign, bytes, &first, &firstLength, nullptr, nullptr, 0);
    std::memcpy(first, ring + from * blockAlign, bytes);
    target_.Unlock(first, firstLength, nullptr, 0);
    from = (from + run) % ringFrames;
    writeFrame_ = static_cast<std::uint32_t>((writeFrame_ + run) % targetFrames);
    left -= run;
  }
  fed_.fetch_add(frames, std::memory_order_release);
}

void CueSend::KeepInStep(std::uint32_t frequency) {
  std::uint64_t playedBytes = 0;
  target_.GetPlayedBytes(&playedBytes);
  const std::int64_t played =
      playedBase_ + static_cast<std::int64_t>(playedBytes / target_.BlockAlign());
  const std::int64_t ahead =
      static_cast<std::int64_t>(fed_.load(std::memory_order_acquire)) + lead_ - played;
  const std::int64_t behind = ahead - lead_;
  if (static_cast<double>(std::llabs(behind)) > kJumpSeconds * frequency) {
    // The target's cursor jumps to where the frame fed `lead` ago is; its count of frames played
    // starts again from there.
    std::uint32_t cursorBytes = 0;
    target_.GetCurrentPosition(&cursorBytes, nullptr);
    const std::int64_t frames = target_.FrameCount();
    const std::int64_t cursor = cursorBytes / target_.BlockAlign();
    const std::int64_t moved = ((cursor + behind) % frames + frames) % frames;
    target_.SetCurrentPosition(static_cast<std::uint32_t>(moved) * target_.BlockAlign());
    playedBase_ = played + behind;
    target_.SetFrequency(frequency);
    return;
  }
  const double nudge = std::clamp(static_cast<double>(behind) / (kCatchUpSeconds * frequency),
                                  -kMostNudge, kMostNudge);
  target_.SetFrequency(static_cast<std::uint32_t>(frequency * (1.0 + nudge)));
}

}  // namespace turnova
