#pragma once

#include <cstdio>

namespace turnova {

// The sound libraries under PortAudio print to stderr while they probe what the machine has:
// ALSA for every card and plugin it cannot open, JACK for a server that is not running. The
// program reports sound problems with its own messages, so those printers are turned off before
// the first probe, and stderr leaves out the checks PortAudio prints each time a stream fails
// (a lost sound server, every try to open one while it is away). Our own errors never go
// through them. Calls after the first do nothing.
void QuietSoundLibraries();

// A stream that writes to `fd` everything but the lines of PortAudio's failed checks
// ("Expression '...' failed in 'src/...', line: N"): PortAudio as packaged has no printer of its
// own to turn off, and prints them on the C library's stderr.
FILE* OpenWithoutPortAudioChecks(int fd);

}  // namespace turnova
