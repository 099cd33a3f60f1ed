#pragma once

#include <cstdint>
#include <string>

namespace turnova {

// The samples of each frame of the FLAC file at `path` (all but its last), or 0 when it is no
// FLAC file.
std::uint32_t FlacBlockSize(const std::string& path);

// Writes `samples` as the FLAC file's length in its header, and clears the header's checksum
// (which covers what the encoder took, not what the file may hold), so a file whose encoder
// never finished reads as the frames it holds. False when it is no FLAC file or cannot be
// written.
bool WriteFlacLength(const std::string& path, std::uint64_t samples);

}  // namespace turnova
