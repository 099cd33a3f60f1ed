#pragma once

#include <cstddef>
#include <cstdint>

namespace turnova {

// Size of an ID3v2 tag at the start of `data` (header and footer included), or 0 when there
// is none.
std::size_t Id3v2TagSize(const std::uint8_t* data, std::size_t size);

// Whether `data`, taken from a file at the place its audio should begin, starts with an MPEG
// audio frame whose successor follows where the first frame's length says (or the file ends
// there: `atFileEnd` tells that `data` holds everything left of the file).
bool StartsWithMpegFrames(const std::uint8_t* data, std::size_t size, bool atFileEnd);

}  // namespace turnova
