#pragma once

#include <cstddef>

namespace turnova::test {

// While it lives, the `nth` allocation of exactly `size` bytes through operator new (counted
// from its start, on any thread) throws std::bad_alloc, as it would when memory runs out there.
class FailingAllocation {
 public:
  FailingAllocation(std::size_t size, int nth);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the allocation failed: false when fewer than `nth` of that size were made.
  bool Failed() const;
};

}  // namespace turnova::test
