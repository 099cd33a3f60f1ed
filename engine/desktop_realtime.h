#pragma once

#include <sys/types.h>

namespace turnova {

// Asks the desktop's real-time service (RealtimeKit, on the system bus) to run `thread`, a
// thread of this process, at real-time `priority` (lowered to the most the service grants), for
// a program the system does not let set it itself. The service serves only a process whose
// real-time threads are bounded by RLIMIT_RTTIME, so the limit is set to what it asks for first.
// Blocks for round trips on the bus: never call it on the audio thread. True when granted;
// false without a system bus or the service, or when it refused.
bool AskDesktopForRealtime(pid_t thread, int priority);

}  // namespace turnova
