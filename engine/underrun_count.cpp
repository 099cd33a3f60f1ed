#include "engine/underrun_count.h"

#include <algorithm>

namespace turnova {

namespace {

// While a stream starts, the sound system may take its first periods in a burst, more than the
// buffer it reports; what it holds then is learned as its capacity.
constexpr std::int64_t kStartUpMs = 1000;
// Less than this still held ahead of a callback is an empty device.
constexpr double kEmptyMs = 1.0;

}  // namespace

UnderrunCount::UnderrunCount(std::int64_t startMs, std::int64_t bufferMs)
    : startMs_(startMs),
      bufferMs_(static_cast<double>(bufferMs)),
      lastMs_(startMs),
      heldMs_(static_cast<double>(bufferMs)),
      capacityMs_(static_cast<double>(bufferMs)) {}

bool UnderrunCount::Callback(std::int64_t nowMs, std::uint64_t frames, std::uint32_t rate,
                             std::optional<double> queuedMs, bool underflow) {
  const bool byTime = RanDryByTime(nowMs, frames, rate);
  const bool emptied = queuedMs ? handed_ && *queuedMs < kEmptyMs : byTime;
  handed_ = handed_ || frames > 0;
  // A device that is still empty, or that the host reports empty a callback later, has not
  // run dry a second time.
  const bool dry = underflow || emptied;
  const bool again = dry && !dry_;
  if (dry) {
    dry_ = true;
  } else if (!queuedMs || *queuedMs >= kEmptyMs) {
    dry_ = false;
  }
  return again;
}

bool UnderrunCount::RanDryByTime(std::int64_t nowMs, std::uint64_t frames, std::uint32_t rate) {
  heldMs_ -= static_cast<double>(nowMs - lastMs_);
  lastMs_ = nowMs;
  const bool ranDry = heldMs_ < 0;
  heldMs_ = std::max(heldMs_, 0.0) + static_cast<double>(frames) * 1000 / rate;
  if (nowMs - startMs_ < kStartUpMs) {
    capacityMs_ = std::max(capacityMs_, heldMs_);
  } else {
    // The device's clock and the system's drift apart a little: it never holds more than it can,
    heldMs_ = std::min(heldMs_, capacityMs_);
  }
  // and the host calls back when it has room, so it is full again after each callback.
  heldMs_ = std::max(heldMs_, bufferMs_);
  return ranDry;
}

}  // namespace turnova
