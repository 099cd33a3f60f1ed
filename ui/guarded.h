#pragma once

#include <utility>

#include "platform/platform_services.h"
#include "ui/controls/events.h"

namespace turnova {

// Wraps an event handler so that an error leaving it is shown through the platform's default
// error display and the program goes on.
template <class Handler>
NotifyEvent guarded(PlatformServices& platform, Handler handler) {
  return [&platform, handler = std::move(handler)](QObject* sender) {
    run_handler(platform, [&] { handler(sender); });
  };
}

}  // namespace turnova
