#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/master_tap.h"
#include "recording/stream_sum.h"

namespace turnova {

// Reads what the master tap's streams played into one sum at one rate, each stream placed in
// time by its start. The sum is complete up to where every playing stream has delivered; a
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
  void ReadSource(TapSource& source);
  void Discard();

  MasterTap& tap_;
  const std::size_t reader_;
  const std::uint32_t rate_;
  StreamSum sum_;
  // Where each source's delivered sound ends, in the sum's frames.
  std::map<const TapSource*, std::uint64_t> ends_;
  // The furthest any source has delivered.
  std::uint64_t latest_ = 0;
  TapRing::Block block_;
  std::vector<std::int16_t> stereo_;
};

}  // namespace turnova
