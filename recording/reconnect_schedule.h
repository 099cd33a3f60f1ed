#pragma once

#include <cstdint>

namespace turnova {

// How long a lost stream waits before its next try to reach the server again, after `failures`
// failed or lost connections in a row (1 or more): 1, 2, 4, 8 seconds, then 10 seconds each
// time until the server is back.
std::uint32_t ReconnectDelayMs(std::uint32_t failures);

}  // namespace turnova
