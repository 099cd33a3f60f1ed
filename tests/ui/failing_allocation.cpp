#include "tests/ui/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace turnova::test {
namespace {

std::atomic<std::size_t> failingSize{0};
std::atomic<int> remaining{0};
std::atomic<bool> failed{false};

void* allocate(std::size_t size) {
  if (size == failingSize.load(std::memory_order_relaxed) && size != 0 &&
      remaining.fetch_sub(1) == 1) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

FailingAllocation::FailingAllocation(std::size_t size, int nth) {
  failed = false;
  remaining = nth;
  failingSize = size;
}

FailingAllocation::~FailingAllocation() { failingSize = 0; }

bool FailingAllocation::Failed() const { return failed; }

}  // namespace turnova::test

// The whole program's plain operator new and delete, so that the test can make one fail. The
// nothrow forms come along, so that every block these hand out is freed by the same pair.
void* operator new(std::size_t size) { return turnova::test::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return turnova::test::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

// Qt is built without exceptions: what it was building when an allocation failed is never freed.
// Those blocks are this test's doing, not leaks of the program; the leak checker of a sanitizer
// build of this executable leaves them out.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:QListWidget::insertItem\nleak:libQt6Core.so\n";
}
