/*
 * Cuts the mono signal into overlapping blocks, lets the library name a key for each, and reports
 * the key with the most votes.
 */
#include "tests/analysis/qm_key_peer.h"

#include <dsp/keydetection/GetKeyMode.h>

#include <algorithm>

namespace turnova::test {

// Defined here because the header only declares GetKeyMode, and unique_ptr needs the full type to
// delete it.
QmKeyPeer::QmKeyPeer() = default;
QmKeyPeer::~QmKeyPeer() = default;

void QmKeyPeer::Start(double rate, int) {
  // The averaging lengths of the library's own key detector.
  keyMode_ = std::make_unique<GetKeyMode>(static_cast<int>(rate), 440.0f, 10, 10);
  block_.assign(keyMode_->getBlockSize(), 0.0);
  hop_ = keyMode_->getHopSize();
}

void QmKeyPeer::Feed(const float*, const float* mono, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    block_[filled_++] = mono[i];
    if (filled_ < block_.size()) continue;
    // The detector works on a copy, as the block's tail is needed again for the next overlap.
    std::vector<double> copy = block_;
    const int key = keyMode_->process(copy.data());
    if (key >= 1 && key <= 24) ++votes_[static_cast<std::size_t>(key)];
    std::copy(block_.begin() + static_cast<std::ptrdiff_t>(hop_), block_.end(), block_.begin());
    filled_ -= hop_;
  }
}

void QmKeyPeer::Finish(TrackAnalysis& result) {
  // Slot 0 is no key. Without votes the result's key stays untouched.
  const auto best = std::max_element(votes_.begin() + 1, votes_.end());
  if (*best == 0) return;
  // 1 to 12 are the major keys from C, 13 to 24 the minor ones.
  const int key = static_cast<int>(best - votes_.begin());
  result.Key = MusicalKey{(key - 1) % 12, key > 12};
}

}  // namespace turnova::test
