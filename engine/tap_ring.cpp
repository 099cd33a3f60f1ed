/*
 * Keeps each block as a header followed by its bytes in a circular buffer, addressed by two byte
 * counters that only grow and are taken modulo the capacity on access. Push fills in the data
 * before it moves its counter, and Pop copies the data out before it moves its own.
 */
#include "engine/tap_ring.h"

#include <algorithm>
#include <cstring>

namespace turnova {

TapRing::TapRing(std::size_t capacityBytes)
    : capacity_(capacityBytes), data_(new std::uint8_t[capacityBytes]) {}

void TapRing::CopyIn(std::uint64_t at, const void* data, std::size_t bytes) {
  const std::size_t offset = at % capacity_;
  // With a capacity of 100, 30 bytes at position 290 go as 10 at offset 90 and 20 at offset 0.
  const std::size_t first = std::min(bytes, capacity_ - offset);
  std::memcpy(data_.get() + offset, data, first);
  std::memcpy(data_.get(), static_cast<const std::uint8_t*>(data) + first, bytes - first);
}

void TapRing::CopyOut(std::uint64_t at, void* data, std::size_t bytes) const {
  const std::size_t offset = at % capacity_;
  const std::size_t first = std::min(bytes, capacity_ - offset);
  std::memcpy(data, data_.get() + offset, first);
  std::memcpy(static_cast<std::uint8_t*>(data) + first, data_.get(), bytes - first);
}

bool TapRing::Push(std::uint64_t firstFrame, std::uint32_t tick, const std::uint8_t* data,
                   std::uint32_t bytes) {
  const std::uint64_t written = written_.load(std::memory_order_relaxed);
  const std::uint64_t read = read_.load(std::memory_order_acquire);
  if (sizeof(Header) + bytes > capacity_ - (written - read)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const Header header{firstFrame, bytes, tick};
  CopyIn(written, &header, sizeof header);
  CopyIn(written + sizeof header, data, bytes);
  // Released last, so a Pop that sees the new count also sees the whole block.
  written_.store(written + sizeof header + bytes, std::memory_order_release);
  return true;
}

bool TapRing::Pop(Block& block) {
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  if (written_.load(std::memory_order_acquire) == read) return false;
  Header header;
  CopyOut(read, &header, sizeof header);
  block.firstFrame = header.firstFrame;
  block.tick = header.tick;
  block.bytes.resize(header.bytes);
  CopyOut(read + sizeof header, block.bytes.data(), header.bytes);
  // Moved any earlier, this would let Push overwrite bytes still being copied.
  read_.store(read + sizeof header + header.bytes, std::memory_order_release);
  return true;
}

}  // namespace turnova
