#include "tools/tool_output.h"

#include <algorithm>

namespace turnova::tool {

void PrintLine(std::FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fputc('\n', to);
}

std::string ForTerminal(std::string message) {
  std::replace(message.begin(), message.end(), '\r', '\n');
  return message;
}

}  // namespace turnova::tool
