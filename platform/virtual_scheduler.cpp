#include "platform/virtual_scheduler.h"

#include <algorithm>
#include <limits>

namespace turnova {

VirtualScheduler::VirtualScheduler(std::uint32_t startTick) : startTick_(startTick) {}

std::uint32_t VirtualScheduler::tickCount() const {
  return startTick_ + static_cast<std::uint32_t>(now_);
}

Scheduler::Handle VirtualScheduler::callAfter(std::uint32_t delayMs, Callback callback) {
  const Handle handle = nextHandle_++;
  const std::uint64_t due = now_ + delayMs + latencyMs_;
  pending_.emplace(std::make_pair(due, handle), std::move(callback));
  dueOf_.emplace(handle, due);
  return handle;
}

void VirtualScheduler::cancel(Handle handle) {
  auto found = dueOf_.find(handle);
  if (found == dueOf_.end()) return;
  pending_.erase({found->second, handle});
  dueOf_.erase(found);
}

void VirtualScheduler::runBlocking(const std::function<void()>& work) {
  ++blockingWork_;
  try {
    work();
  } catch (...) {
    --blockingWork_;
    throw;
  }
  --blockingWork_;
}

void VirtualScheduler::spend(std::uint64_t ms) {
  if (blockingWork_ > 0) {
    advance(ms);
  } else {
    moveTimeTo(now_ + ms);
  }
}

void VirtualScheduler::advance(std::uint64_t ms) {
  advanceAtMost(ms, std::numeric_limits<std::uint64_t>::max());
}

bool VirtualScheduler::advanceAtMost(std::uint64_t ms, std::uint64_t maxCallbacks) {
  const std::uint64_t target = now_ + ms;
  std::uint64_t run = 0;
  while (!pending_.empty() && pending_.begin()->first.first <= target) {
    if (run == maxCallbacks) return false;
    auto next = pending_.begin();
    const auto [due, handle] = next->first;
    Callback callback = std::move(next->second);
    pending_.erase(next);
    dueOf_.erase(handle);
    moveTimeTo(due);
    ++run;
    ++callbacksRun_;
    callback();
  }
  moveTimeTo(target);
  return true;
}

void VirtualScheduler::moveTimeTo(std::uint64_t ms) {
  if (ms <= now_) return;
  const std::uint64_t from = now_;
  now_ = ms;
  // A listener may remove itself while being told, so walk a copy.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(from, ms);
}

int VirtualScheduler::addTimeListener(TimeListener listener) {
  const int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void VirtualScheduler::removeTimeListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace turnova
