#pragma once

#include <string>

namespace turnova::test {

// One second of a tone, encoded by ffmpeg into `path` with `codec` ("pcm_s16le", "flac",
// "libvorbis", "libopus", "aac", "alac", "libmp3lame"...), the container told by the
// extension, and no tags at all but those `options` ask ffmpeg for ("-metadata title=...").
void MakeAudio(const std::string& path, const std::string& codec, const std::string& options = {});

// Whether `haystack` holds `needle` anywhere: a fixture's raw bytes hold a tag's text in the
// encoding it was written in.
bool HoldsBytes(const std::string& haystack, const std::string& needle);

// The text as UTF-16 little-endian bytes (the tag text of the fixtures is in the BMP).
std::string Utf16Le(const std::string& utf8);
// The text as Latin-1 bytes (every character of it must have one).
std::string Latin1(const std::string& utf8);

}  // namespace turnova::test
