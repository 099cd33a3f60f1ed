#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/musical_key.h"

namespace turnova {

// What a track's tags and stream header say about it. Text is UTF-8 whatever encoding the tag
// held; an empty text or a zero number means the file does not say.
struct TrackTags {
  std::string Artist, Title, Album, Genre, Comment;
  int Year = 0;
  int TrackNumber = 0;
  // The BPM tag; 0 = none.
  double Bpm = 0;
  // The key tag as tagged ("Am", "8A", "A minor"...), and the key it names when it names one.
  std::string InitialKey;
  std::optional<MusicalKey> Key;
  std::int64_t DurationMs = 0;
  // "MP3", "FLAC", "Ogg Vorbis", "Opus", "WAV", "AIFF", "M4A AAC", "M4A ALAC"...
  std::string Format;
};

// The tags read from a file, or why none could be: a damaged tag gives what could be read of
// it, and only a file that is no audio file of a known kind, or cannot be opened, gives none.
struct TrackTagsReading {
  std::optional<TrackTags> Tags;
  // The reason when there are no tags, in the user's language.
  std::string Failure;
};

// Reads the tags of the file at `path` (the file system's bytes). Its kind is told by its
// content; its extension only decides when the content does not.
TrackTagsReading ReadTrackTags(const std::string& path);

// The title a track shows: its title tag, or else its file name without the extension, as a
// person reads the file system's bytes (UTF-8, or Latin-1 for other bytes).
std::string DisplayTitle(const TrackTags& tags, std::string_view path);

}  // namespace turnova
