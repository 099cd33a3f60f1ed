#include "engine/quiet_sound_libraries.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <string_view>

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

// PortAudio prints each check with one call, which an unbuffered stream passes on in one write.
bool IsPortAudioCheck(std::string_view line) {
  constexpr std::string_view kStart = "Expression '";
  return line.starts_with(kStart) && line.ends_with('\n') &&
         line.find("' failed in 'src/", kStart.size()) != std::string_view::npos;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

ssize_t WriteWithoutChecks(void* cookie, const char* data, std::size_t size) {
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
  std::string_view text(data, size);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(0, length);
    if (!IsPortAudioCheck(line) && !WriteAll(fd, line)) return -1;
    text.remove_prefix(length);
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

FILE* OpenWithoutPortAudioChecks(int fd) {
  const cookie_io_functions_t functions{nullptr, &WriteWithoutChecks, nullptr, nullptr};
  FILE* stream =
      fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", functions);
  // Unbuffered as stderr is, so nothing waits to be shown, or is lost when the program aborts.
  if (stream != nullptr) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

void QuietSoundLibraries() {
  static const bool quiet = [] {
    snd_lib_error_set_handler(&IgnoreAlsaMessage);
    QuietJack();
    std::fflush(stderr);
    if (FILE* filtered = OpenWithoutPortAudioChecks(STDERR_FILENO)) stderr = filtered;
    return true;
  }();
  (void)quiet;
}

}  // namespace turnova
