#include "tools/tool_arguments.h"

#include <stdexcept>

namespace turnova::tool {

Arguments::Arguments(const std::vector<std::string>& args, const std::set<std::string>& valued,
                     const std::set<std::string>& flags) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.rfind("--", 0) != 0) {
      positional_.push_back(arg);
    } else if (arg == kEndOfOptions) {
      optionsEnded = true;
    } else if (flags.count(arg) != 0) {
      options_[arg] = "";
    } else if (valued.count(arg) != 0 && i + 1 < args.size()) {
      options_[arg] = args[++i];
    } else {
      throw std::invalid_argument("unknown option or missing value: " + arg);
    }
  }
}

long long Arguments::integer(const std::string& name, long long fallback) const {
  const auto found = options_.find(name);
  if (found == options_.end()) return fallback;
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(found->second, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != found->second.size()) {
    throw std::invalid_argument(name + " needs a whole number, not \"" + found->second + "\"");
  }
  return value;
}

std::optional<std::string> Arguments::text(const std::string& name) const {
  const auto found = options_.find(name);
  if (found == options_.end()) return std::nullopt;
  return found->second;
}

}  // namespace turnova::tool
