#include "engine/cue_send.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "engine/pcm_samples.h"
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

// Copies `frames` frames from frame `from` of the looping ring `ring` into the target's ring from
// frame `to`, wrapping in either; returns where the next frames go in both.
std::pair<std::uint32_t, std::uint32_t> CopyFrames(const std::uint8_t* ring,
                                                   std::uint32_t ringFrames,
                                                   std::uint32_t blockAlign, std::uint32_t from,
                                                   SecondaryBuffer& target, std::uint32_t to,
                                                   std::uint64_t frames) {
  const std::uint32_t targetFrames = target.FrameCount();
  while (frames > 0) {
    // One run that wraps in neither ring.
    const std::uint64_t run =
        std::min({frames, std::uint64_t{ringFrames} - from, std::uint64_t{targetFrames} - to});
    void* first = nullptr;
    std::uint32_t firstLength = 0;
    const auto bytes = static_cast<std::uint32_t>(run * blockAlign);
    target.Lock(to * blockAlign, bytes, &first, &firstLength, nullptr, nullptr, 0);
    std::memcpy(first, ring + std::size_t{from} * blockAlign, bytes);
    target.Unlock(first, firstLength, nullptr, 0);
    from = static_cast<std::uint32_t>((from + run) % ringFrames);
    to = static_cast<std::uint32_t>((to + run) % targetFrames);
    frames -= run;
  }
  return {from, to};
}

}  // namespace

CueSend::CueSend(SecondaryBuffer& source, SecondaryBuffer& target, std::uint32_t leadFrames)
    : target_(target), lead_(leadFrames) {
  const std::uint32_t blockAlign = target.BlockAlign();
  void* all = nullptr;
  std::uint32_t allLength = 0;
  target.Lock(0, target.FrameCount() * blockAlign, &all, &allLength, nullptr, nullptr, 0);
  WAVEFORMATEX format{};
  target.GetFormat(&format, sizeof format, nullptr);
  std::memset(all, SilenceByte(format), allLength);
  target.Unlock(all, allLength, nullptr, 0);
  target.SetCurrentPosition(0);
  // The main thread writes the feeding ring, so what lies just ahead of its cursor is read here
  // as it stands; the audio thread goes on from where this ends.
  std::uint32_t cursorBytes = 0;
  source.GetCurrentPosition(&cursorBytes, nullptr);
  void* ring = nullptr;
  std::uint32_t ringLength = 0;
  source.Lock(0, source.FrameCount() * blockAlign, &ring, &ringLength, nullptr, nullptr, 0);
  const auto [read, write] =
      CopyFrames(static_cast<const std::uint8_t*>(ring), source.FrameCount(), blockAlign,
                 cursorBytes / blockAlign, target, 0, std::min(lead_, target.FrameCount()));
  // Read, not written: a streaming source must not count its ring as written once more.
  source.Unlock(ring, 0, nullptr, 0);
  readFrame_ = read;
  writeFrame_ = write;
}

void CueSend::Feed(const std::uint8_t* ring, std::uint32_t ringFrames, std::uint32_t blockAlign,
                   std::uint32_t cursor, std::uint64_t frames) {
  const bool held = std::exchange(dry_, false) && target_.ResumeForFeeder();
  if (held) {
    // The target stands where the feeder ran dry: what was fed ahead of it (perhaps frames the
    // feeder was never written) is fed again from the feeder's cursor.
    std::uint32_t targetBytes = 0;
    target_.GetCurrentPosition(&targetBytes, nullptr);
    const std::uint32_t targetFrame = targetBytes / blockAlign;
    const std::uint32_t targetFrames = target_.FrameCount();
    fed_.fetch_sub((writeFrame_ + targetFrames - targetFrame) % targetFrames,
                   std::memory_order_relaxed);
    readFrame_ = cursor;
    writeFrame_ = targetFrame;
  }
  // Everything from where the last copy ended up to `lead` past where the cursor now goes; the
  // cursor may have moved on a little between the start of the send and its first frames.
  const auto until =
      static_cast<std::uint32_t>((std::uint64_t{cursor} + frames + lead_) % ringFrames);
  const std::uint64_t count = (std::uint64_t{until} + ringFrames - readFrame_) % ringFrames;
  std::tie(readFrame_, writeFrame_) =
      CopyFrames(ring, ringFrames, blockAlign, readFrame_, target_, writeFrame_, count);
  fed_.fetch_add(count, std::memory_order_release);
  if (held) target_.ReleaseForFeeder();
}

void CueSend::KeepInStep(std::uint32_t frequency) {
  // While the feeder is dry the target stands still, and it goes on from where it stands.
  if (target_.HeldForFeeder()) return;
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
