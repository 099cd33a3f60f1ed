#pragma once

#include <string>
#include <vector>

namespace turnova::bench {

// Runs a program with its standard output going to `output` and its errors thrown away; returns
// the seconds it took. Raises std::runtime_error when it cannot start or does not exit with 0.
double TimedRun(std::vector<std::string> args, const std::string& output = "/dev/null");

}  // namespace turnova::bench
