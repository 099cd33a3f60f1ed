#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace turnova {

// How an input's value is read.
enum class Encoding {
  Absolute,        // the value is the control's position
  RelativeSigned,  // steps as a 7-bit two's complement number: 1 is +1, 127 is -1
  RelativeOffset,  // steps counted from 64: 65 is +1, 63 is -1
};

struct InputBinding {
  std::uint8_t status = 0;  // kind and channel: 0x8n, 0x9n, 0xBn or 0xEn
  std::uint8_t data1 = 0;   // note or controller number; unused for pitch bend
  std::string action;
  Encoding encoding = Encoding::Absolute;
  // A 14-bit control change: the controller number that carries its low 7 bits.
  std::optional<std::uint8_t> lsb;
  bool softTakeover = false;
};

struct OutputBinding {
  std::string action;
  std::uint8_t status = 0x90;
  std::uint8_t data1 = 0;
  std::uint8_t on = 127;
  std::uint8_t off = 0;
};

// One controller's mapping file.
struct ControllerMapping {
  std::string file;
  std::string name;
  // Text the port's name must contain for the mapping to apply to it.
  std::string port;
  std::vector<InputBinding> inputs;
  std::vector<OutputBinding> outputs;
};

// The first of `mappings` whose `port` text the port's name contains; nothing when none does.
std::optional<std::size_t> mappingForPort(const std::vector<ControllerMapping>& mappings,
                                          const std::string& port);

// The mapping in `text`, or why it is not one: a message that names `file` and the line.
struct MappingRead {
  std::optional<ControllerMapping> mapping;
  std::string error;
};
MappingRead readMapping(std::string_view text, const std::string& file);

// The mapping as its file holds it; readMapping gives the same mapping back.
std::string writeMapping(const ControllerMapping& mapping);

// Mapping files larger than this are refused unread.
inline constexpr std::size_t kMappingFileLimit = 1 << 20;

}  // namespace turnova
