#pragma once

namespace turnova {

// The sound libraries under PortAudio print to stderr while they probe what the machine has:
// ALSA for every card and plugin it cannot open, JACK for a server that is not running. The
// program reports sound problems with its own messages, so those printers are turned off before
// the first probe. Our own errors never go through them.
void QuietSoundLibraries();

}  // namespace turnova
