#pragma once

#include <cstdio>
#include <string>

namespace turnova::tool {

// Writes `text` and a line feed to `to`, bytes as they are (a path's bytes included).
void PrintLine(std::FILE* to, const std::string& text);

// The engine's messages put a carriage return between the failure and its explanation; on a
// terminal it becomes a line feed.
std::string ForTerminal(std::string message);

}  // namespace turnova::tool
