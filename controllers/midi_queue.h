#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace turnova {

// Bytes from a port's input thread, waiting for the main thread. It holds at most `limit`
// bytes; once full it drops what comes until it is taken, and tells the taker, so the parser
// does not join the two sides of the gap into one message.
class MidiQueue {
 public:
  static constexpr std::size_t kDefaultLimit = 64 * 1024;
  explicit MidiQueue(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  void push(const std::uint8_t* bytes, std::size_t size);
  // Moves everything queued into `bytes` (emptied first); true when bytes were lost after them.
  bool take(std::vector<std::uint8_t>& bytes);

 private:
  std::mutex mutex_;
  std::size_t limit_;
  std::vector<std::uint8_t> bytes_;
  bool lost_ = false;
};

}  // namespace turnova
