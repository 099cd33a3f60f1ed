#pragma once

#include <cstddef>

namespace turnova {

// The largest magnitude among `count` samples.
float Loudest(const float* samples, std::size_t count);

// The sum of the squares of `count` samples.
double Energy(const float* samples, std::size_t count);

}  // namespace turnova
