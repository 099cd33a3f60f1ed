/*
 * Prints a text report on the sound card's mixer, read through the ALSA backend, to standard
 * output; a positional argument is refused before the backend is created.
 */
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "soundcard/alsa_card_backend.h"
#include "soundcard/mixer_report.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"

namespace turnova::tool {

int RunMixer(const std::vector<std::string>& args) {
  const Arguments arguments(args, {}, {});
  if (!arguments.positional().empty()) throw std::invalid_argument("mixer takes no FILE");
  AlsaCardBackend card;
  std::fputs(ReportMixer(card).c_str(), stdout);
  return 0;
}

}  // namespace turnova::tool
