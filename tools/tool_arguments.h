#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace turnova::tool {

// What ends a command's options: every argument after it is positional, even one that starts
// with "--".
inline constexpr char kEndOfOptions[] = "--";

// A command's arguments: positional ones and "--name value" / "--flag" options.
class Arguments {
 public:
  // `valued` lists the options that take a value, `flags` those that do not; anything else
  // raises std::invalid_argument. Options end at kEndOfOptions.
  Arguments(const std::vector<std::string>& args, const std::set<std::string>& valued,
            const std::set<std::string>& flags);

  const std::vector<std::string>& positional() const { return positional_; }
  bool has(const std::string& name) const { return options_.count(name) != 0; }
  // The option's value as a whole number; `fallback` when absent; std::invalid_argument when
  // it is not a number.
  long long integer(const std::string& name, long long fallback) const;
  std::optional<std::string> text(const std::string& name) const;

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> options_;
};

}  // namespace turnova::tool
