#pragma once

#include <functional>
#include <string>
#include <utility>

namespace turnova::test {

// The private PulseAudio daemon's null sink as the real-card tests see it through pactl.

// Whether ./dev test started the daemon; the real-card tests skip without it.
bool TestPulseRunning();
// Points this process's ALSA (and the programs it starts) at the test card's configuration
// (test_card.conf), before its first use; LeaveTestCard puts back what was there.
void UseTestCard();
void LeaveTestCard();
// The sink's raw left and right volume (0 .. 65536 is 0 .. 100%).
std::pair<long, long> SinkVolume();
void SetSinkVolume(long left, long right);
bool SinkMuted();
void SetSinkMuted(bool muted);
// Runs the event loop until `done` or `ms` milliseconds have passed; returns `done()`.
bool ProcessEventsUntil(const std::function<bool()>& done, int ms);
// A command's standard output.
std::string CommandOutput(const std::string& command);

}  // namespace turnova::test
