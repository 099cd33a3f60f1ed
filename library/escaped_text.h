#pragma once

#include <string>

namespace turnova {

// `text` made safe for one field of a line of tab-separated output: a backslash becomes "\\",
// a tab "\t", a carriage return "\r" and a line feed "\n"; every other byte stays as it is.
std::string escaped_text(const std::string& text);

}  // namespace turnova
