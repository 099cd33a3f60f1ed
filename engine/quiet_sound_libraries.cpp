#include "engine/quiet_sound_libraries.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <initializer_list>

namespace turnova {

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void IgnoreJackMessage(const char*) {}

// JACK comes in through PortAudio's own JACK host API, when PortAudio was built with one; its
// message printers are set through the library PortAudio already loaded, so the program never
// links JACK itself.
void QuietJack() {
  using SetPrinter = void (*)(void (*)(const char*));
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    if (void* symbol = dlsym(RTLD_DEFAULT, name)) {
      reinterpret_cast<SetPrinter>(symbol)(&IgnoreJackMessage);
    }
  }
}

}  // namespace

void QuietSoundLibraries() {
  snd_lib_error_set_handler(&IgnoreAlsaMessage);
  QuietJack();
}

}  // namespace turnova
