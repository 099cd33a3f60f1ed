#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace turnova {

class DecoderFile;

// How far past a break in an MPEG stream (a damaged stretch, junk before the first frame) the
// frames that go on are looked for.
inline constexpr long kMpegResyncLimit = 64 * 1024;

// Size of an ID3v2 tag at the start of `data` (header and footer included), or 0 when there
// is none.
std::size_t Id3v2TagSize(const std::uint8_t* data, std::size_t size);

// Whether `data`, taken from a file at the place its audio should begin, starts with an MPEG
// audio frame whose successor follows where the first frame's length says (or the file ends
// there: `atFileEnd` tells that `data` holds everything left of the file).
bool StartsWithMpegFrames(const std::uint8_t* data, std::size_t size, bool atFileEnd);

// Where the MPEG audio of `file` ends: after the last whole frame of the stream that starts
// where its audio begins. Each frame follows the one before where its length says, and ID3v2
// tags are stepped over. At a break the stream is looked for again within kMpegResyncLimit
// bytes, as three frames in a row (or fewer that end the file), which noise does not give; with
// none there, the audio ends before the break. Nothing when no frame is found at all (a
// free-format stream, whose headers give no length, for instance).
std::optional<off_t> MpegAudioEnd(DecoderFile& file);

}  // namespace turnova
