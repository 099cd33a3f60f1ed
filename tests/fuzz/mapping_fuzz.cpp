// Fuzz target of the mapping file reader: any bytes read as a mapping file.
//
// What must hold: the reader gives a mapping or one message naming the file and a line within
// it; a mapping written back reads as the same mapping.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controllers/actions.h"
#include "controllers/mapping.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const turnova::MappingRead read = turnova::readMapping(text, "fuzz.json");
  if (!read.mapping) {
    Require(read.error.starts_with("O mapeamento \"fuzz.json\" foi ignorado: linha "));
    const int line = std::atoi(read.error.c_str() + 45);
    Require(line >= 1 && line <= 1 + std::count(text.begin(), text.end(), '\n'));
    return 0;
  }
  for (const turnova::InputBinding& input : read.mapping->inputs) {
    Require(turnova::inputActionKind(input.action).has_value());
    Require(input.data1 < 0x80);
  }
  const std::string written = turnova::writeMapping(*read.mapping);
  const turnova::MappingRead again = turnova::readMapping(written, "fuzz.json");
  Require(again.mapping.has_value());
  Require(turnova::writeMapping(*again.mapping) == written);
  return 0;
}
