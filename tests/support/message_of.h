#pragma once

#include <exception>
#include <functional>
#include <string>

namespace turnova::test {

// The message of the error `action` raises, or "(no failure)" when it raises none.
inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no failure)";
}

}  // namespace turnova::test
