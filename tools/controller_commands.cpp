/*
 * Checks one mapping file or lists the MIDI ports with the mapping that each one gets. Both ways
 * read mappings through the controllers library and report what is wrong on standard error. A
 * listing loads the mappings first, then matches each input and output name against them.
 */
#include <QFile>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "controllers/mapping.h"
#include "controllers/mapping_folders.h"
#include "controllers/rtmidi_ports.h"
#include "tools/commands.h"
#include "tools/tool_arguments.h"

namespace turnova::tool {

namespace {

// Reads one mapping file as the console does; its message on standard error when it is wrong.
int CheckMapping(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "turnova-tool: cannot read '%s'\n", path.c_str());
    return 1;
  }
  // Reading one byte past the limit lets readMapping see that a file is too long, where a read of
  // exactly the limit would look like a file that fits. It also bounds the memory used for a huge
  // file.
  const QByteArray text = file.read(static_cast<qint64>(kMappingFileLimit) + 1);
  const MappingRead read = readMapping(std::string_view(text.constData(), text.size()), path);
  if (!read.mapping) {
    std::fprintf(stderr, "%s\n", read.error.c_str());
    return 1;
  }
  std::printf("%s: \"%s\" for ports containing \"%s\", %zu inputs, %zu outputs\n", path.c_str(),
              read.mapping->name.c_str(), read.mapping->port.c_str(), read.mapping->inputs.size(),
              read.mapping->outputs.size());
  return 0;
}

void PrintPorts(const char* kind, const std::vector<std::string>& names,
                const std::vector<ControllerMapping>& mappings) {
  for (const std::string& name : names) {
    // The result is an index into the mappings, so it is tested as an optional: index 0 is a valid
    // match.
    const std::optional<std::size_t> mapping = mappingForPort(mappings, name);
    std::printf("%s\t%s\t%s\n", kind, name.c_str(),
                mapping ? mappings[*mapping].file.c_str() : "-");
  }
}

}  // namespace

int RunControllers(const std::vector<std::string>& args) {
  const Arguments arguments(args, {"--check"}, {});
  if (!arguments.positional().empty()) throw std::invalid_argument("controllers takes no FILE");
  // Returns before RtMidiPorts is created, so checking a file does not involve the MIDI system.
  if (const std::optional<std::string> path = arguments.text("--check")) return CheckMapping(*path);
  const LoadedMappings loaded = loadMappings(defaultMappingFolders());
  for (const std::string& error : loaded.errors) std::fprintf(stderr, "%s\n", error.c_str());
  RtMidiPorts ports;
  PrintPorts("in", ports.inputNames(), loaded.mappings);
  PrintPorts("out", ports.outputNames(), loaded.mappings);
  // A bad mapping file does not stop the listing, but it still makes the status 1.
  return loaded.errors.empty() ? 0 : 1;
}

}  // namespace turnova::tool
