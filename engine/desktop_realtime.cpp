/*
 * Talks to RealtimeKit over a private bus connection that lives for one call of
 * AskDesktopForRealtime. That function reads two limits through Property, applies the run time
 * limit to the process and only then sends the request. Any step that fails ends it with false,
 * but a limit already set stays in force even when the request is refused.
 */
#include "engine/desktop_realtime.h"

#include <dbus/dbus.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace turnova {

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kObject = "/org/freedesktop/RealtimeKit1";
// Each call waits this long at most for the service's answer.
constexpr int kReplyTimeoutMs = 1000;

// libdbus wants a private connection closed before its last reference is dropped, so the order of
// the two calls matters.
struct ConnectionClose {
  void operator()(DBusConnection* bus) const {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Sends `call` and returns the answer, or nothing when the call failed or was refused.
Message Call(DBusConnection* bus, DBusMessage* call) {
  DBusError error;
  dbus_error_init(&error);
  Message reply(dbus_connection_send_with_reply_and_block(bus, call, kReplyTimeoutMs, &error));
  // The error text is dropped, as an error reply also leaves the returned message null, and that
  // is what callers test.
  dbus_error_free(&error);
  return reply;
}

// One of the service's integer properties (int32 or int64).
std::optional<std::int64_t> Property(DBusConnection* bus, const char* name) {
  Message call(
      dbus_message_new_method_call(kService, kObject, "org.freedesktop.DBus.Properties", "Get"));
  if (!call) return std::nullopt;
  // libdbus takes the address of each argument, for a string the address of a char pointer, hence
  // this variable.
  const char* interface = kService;
  if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                DBUS_TYPE_INVALID)) {
    return std::nullopt;
  }
  const Message reply = Call(bus, call.get());
  DBusMessageIter outer;
  // Get wraps its answer in a variant, which has to be entered before the number can be read.
  if (!reply || !dbus_message_iter_init(reply.get(), &outer) ||
      dbus_message_iter_get_arg_type(&outer) != DBUS_TYPE_VARIANT) {
    return std::nullopt;
  }
  DBusMessageIter value;
  dbus_message_iter_recurse(&outer, &value);
  switch (dbus_message_iter_get_arg_type(&value)) {
    case DBUS_TYPE_INT32: {
      dbus_int32_t number = 0;
      dbus_message_iter_get_basic(&value, &number);
      return number;
    }
    case DBUS_TYPE_INT64: {
      dbus_int64_t number = 0;
      dbus_message_iter_get_basic(&value, &number);
      return number;
    }
    default:
      return std::nullopt;
  }
}

// Bounds this process's real-time threads to `usec` of processor time without a blocking call,
// unless a tighter bound is set already.
bool LimitRealtimeRun(std::int64_t usec) {
  rlimit limit{};
  if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
  const auto wanted = static_cast<rlim_t>(usec);
  // A hard limit of 100000 stays when 200000 is asked for, since raising it takes privilege; the
  // soft limit cannot exceed it.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= wanted) return true;
  limit.rlim_cur = wanted;
  limit.rlim_max = wanted;
  return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

}  // namespace

bool AskDesktopForRealtime(pid_t thread, int priority) {
  DBusError error;
  dbus_error_init(&error);
  const Connection bus(dbus_bus_get_private(DBUS_BUS_SYSTEM, &error));
  dbus_error_free(&error);
  if (!bus) return false;
  // Connections from dbus_bus_get_private end the whole process when the bus goes away unless this
  // is turned off.
  dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);

  const std::optional<std::int64_t> most = Property(bus.get(), "MaxRealtimePriority");
  const std::optional<std::int64_t> runUsec = Property(bus.get(), "RTTimeUSecMax");
  // A maximum below 1 is refused here, which also keeps the bounds of the clamp below in order.
  if (!most || *most < 1 || !runUsec || !LimitRealtimeRun(*runUsec)) return false;

  Message call(dbus_message_new_method_call(kService, kObject, kService, "MakeThreadRealtime"));
  if (!call) return false;
  const auto id = static_cast<dbus_uint64_t>(thread);
  // With a maximum of 20, priority 70 becomes 20 and priority 0 becomes 1.
  const auto level = static_cast<dbus_uint32_t>(std::clamp<std::int64_t>(priority, 1, *most));
  if (!dbus_message_append_args(call.get(), DBUS_TYPE_UINT64, &id, DBUS_TYPE_UINT32, &level,
                                DBUS_TYPE_INVALID)) {
    return false;
  }
  return Call(bus.get(), call.get()) != nullptr;
}

}  // namespace turnova
