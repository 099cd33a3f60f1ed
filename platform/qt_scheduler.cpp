#include "platform/qt_scheduler.h"

#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <memory>
#include <thread>

namespace turnova {

QtScheduler::QtScheduler() = default;

QtScheduler::~QtScheduler() {
  for (auto& [handle, timer] : timers_) delete timer;
}

std::uint32_t QtScheduler::tickCount() const { return clock_.tickCount(); }

Scheduler::Handle QtScheduler::callAfter(std::uint32_t delayMs, Callback callback) {
  const Handle handle = nextHandle_++;
  auto* timer = new QTimer(&context_);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, &context_,
                   [this, handle, callback = std::move(callback)] {
                     auto found = timers_.find(handle);
                     if (found == timers_.end()) return;
                     found->second->deleteLater();
                     timers_.erase(found);
                     try {
                       callback();
                     } catch (const std::exception& error) {
                       // Nothing may unwind through Qt's event loop; timers that can fail
                       // report through their own error handler before reaching here.
                       qWarning("Unhandled error in a timer: %s", error.what());
                     }
                   });
  timers_.emplace(handle, timer);
  timer->start(static_cast<int>(delayMs));
  return handle;
}

void QtScheduler::cancel(Handle handle) {
  auto found = timers_.find(handle);
  if (found == timers_.end()) return;
  found->second->stop();
  found->second->deleteLater();
  timers_.erase(found);
}

}  // namespace turnova

namespace turnova {

void QtScheduler::runBlocking(const std::function<void()>& work) {
  QEventLoop loop;
  // Main thread only: the loop to end, or none once it has ended (the program's exit ends every
  // loop, and the worker's word may come after that).
  auto waiting = std::make_shared<QEventLoop*>(&loop);
  std::exception_ptr failure;
  std::thread worker([&failure, &work, waiting, this] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued to the main thread, so the loop ends even when the work is done before it runs.
    QMetaObject::invokeMethod(
        &context_,
        [waiting] {
          if (*waiting != nullptr) (*waiting)->quit();
        },
        Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  *waiting = nullptr;
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace turnova
