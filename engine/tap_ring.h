#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace turnova {

// A ring of sound blocks between one producer (the audio callback) and one consumer (a writer
// thread). Pushing never locks, allocates or calls the system: a block that does not fit whole
// is dropped and counted, so the sound never waits for its reader.
class TapRing {
 public:
  struct Block {
    // Where the block begins in its stream, counted in frames; a dropped block leaves a gap.
    std::uint64_t firstFrame = 0;
    // The tap's clock (the 32-bit millisecond tick) when the stream had rendered the block.
    std::uint32_t tick = 0;
    std::vector<std::uint8_t> bytes;
  };

  explicit TapRing(std::size_t capacityBytes);
  TapRing(const TapRing&) = delete;
  TapRing& operator=(const TapRing&) = delete;

  // Producer. False when the block was dropped.
  bool Push(std::uint64_t firstFrame, std::uint32_t tick, const std::uint8_t* data,
            std::uint32_t bytes);
  // Consumer: the oldest block, or false when there is none.
  bool Pop(Block& block);
  bool Empty() const {
    return written_.load(std::memory_order_acquire) == read_.load(std::memory_order_relaxed);
  }
  std::uint64_t DroppedBlocks() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Header {
    std::uint64_t firstFrame;
    std::uint32_t bytes;
    std::uint32_t tick;
  };

  void CopyIn(std::uint64_t at, const void* data, std::size_t bytes);
  void CopyOut(std::uint64_t at, void* data, std::size_t bytes) const;

  const std::size_t capacity_;
  std::unique_ptr<std::uint8_t[]> data_;
  // Bytes ever written and ever read; their difference is what the ring holds.
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace turnova
