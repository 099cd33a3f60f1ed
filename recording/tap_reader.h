#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/master_tap.h"
#include "recording/stream_sum.h"

namespace turnova {

// Reads what the master tap's streams played into one sum at one rate, each block placed in
// time where its stream really played it: a stream is placed by the clock when its first block
// comes, and placed anew when a block comes well after its place (the device took nothing for a
// while, as after a stall or a slow start), its sound not yet taken moving with it. The sum is
// complete up to the latest reading of the clock and where every playing stream has delivered; a
// stream that stops delivering (its device stalled or failed) holds it back one second at most.
// Streams at another rate than the sum's are left out, and so is sound that comes after its place
// in the sum was taken.
class TapReader {
 public:
  // Starts with what the tap hears from now on, through the rings of `reader`
  // (MasterTap::kRecorder or MasterTap::kBroadcaster).
  TapReader(MasterTap& tap, std::size_t reader, std::uint32_t rate);
  // Leaves this reader's rings empty, so the sources of streams that ended can be forgotten.
  ~TapReader();
  TapReader(const TapReader&) = delete;
  TapReader& operator=(const TapReader&) = delete;

  // Asks the tap to fill this reader's rings, or to stop.
  void Listen(bool on) { tap_.Listen(reader_, on); }

  // Takes every block the tap holds into the sum; returns the frame up to which it is complete.
  std::uint64_t Read();
  // Everything read so far counts as complete: for the end of a recording.
  std::uint64_t ReadAll();
  StreamSum& Sum() { return sum_; }
  std::uint32_t Rate() const { return rate_; }

 private:
  // A block added to the sum, kept while it may still move.
  struct Added {
    std::int64_t first;
    std::vector<std::int16_t> stereo;
  };
  // Where a source's frames lie in the sum.
  struct Placement {
    bool placed = false;
    // The sum's frame of the source's frame 0.
    std::int64_t anchor = 0;
    // Where its delivered sound ends.
    std::int64_t end = 0;
    // Since it was last placed: where its sound begins there, and the clock of its first and
    // latest blocks, in the sum's frames.
    std::int64_t runStart = 0;
    std::int64_t runFirstStamp = 0;
    std::int64_t runLatestStamp = 0;
    // Its blocks the sum has not taken yet.
    std::deque<Added> added;
  };

  void ReadSource(TapSource& source, Placement& placement);
  // Moves the source's frame 0 to `anchor`, and its sound not taken yet with it.
  void MoveSource(Placement& placement, std::int64_t anchor);
  // Where the source lets the sum be complete: a source placed only a moment ago may be placed
  // anew (a stream's first blocks wait in its device until the sound server starts it), so
  // its sound is not taken yet.
  std::int64_t CompleteUntil(const Placement& placement) const;
  // The sum's frame at a tick of the tap's clock, near the latest reading.
  std::int64_t FrameAt(std::uint32_t tick) const;
  void Discard();

  MasterTap& tap_;
  const std::size_t reader_;
  const std::uint32_t rate_;
  StreamSum sum_;
  std::map<const TapSource*, Placement> placements_;
  // The latest tick read and the time it stands for, in milliseconds on the reader's own
  // 64-bit timeline, so the 32-bit tick may wrap round under a recording.
  bool clockKnown_ = false;
  std::uint32_t clockTick_ = 0;
  std::int64_t clockMs_ = 0;
  // The furthest any source has delivered.
  std::int64_t latest_ = 0;
  TapRing::Block block_;
};

}  // namespace turnova
