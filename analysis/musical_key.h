#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace turnova {

// One of the 24 keys: a tonic pitch class (0 = C, 1 = C#, ... 11 = B) and a mode.
struct MusicalKey {
  int Tonic = 0;
  bool Minor = false;

  bool operator==(const MusicalKey&) const = default;
};

// "A minor", "C# major": the tonic spelt with sharps.
std::string KeyName(MusicalKey key);

// The key's place on the circle-of-fifths wheel DJs mix by: 1 to 12, neighbours a fifth apart,
// with A minor and C major at 8.
int WheelNumber(MusicalKey key);

// "8A" for A minor, "8B" for C major.
std::string WheelName(MusicalKey key);

// The key a tag or a user wrote: "A minor", "Am", "a min", "F#m", "Gb", "Bbmaj", "8A", "08B",
// "C#"; std::nullopt for anything else ("o" for off-key included).
std::optional<MusicalKey> ParseKeyText(std::string_view text);

}  // namespace turnova
