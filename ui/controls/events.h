#pragma once

#include <QObject>
#include <functional>

namespace turnova {

// An event handler of a control: it receives the control (or whoever runs it) as Sender.
using NotifyEvent = std::function<void(QObject* Sender)>;

// Runs a handler when one is connected.
inline void fire(const NotifyEvent& event, QObject* sender) {
  if (event) event(sender);
}

}  // namespace turnova
