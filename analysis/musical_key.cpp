/*
 * Converts keys to and from text, both as note names and as wheel positions. Text being parsed is
 * first lowered and stripped of white space; its first character then decides between the wheel
 * form (a digit) and the note form. Both wheel directions rest on multiplying by 7 modulo 12,
 * which undoes itself because 7 * 7 = 49 leaves 1.
 */
#include "analysis/musical_key.h"

#include <array>
#include <cctype>
#include <string>

namespace turnova {
namespace {

constexpr std::array<const char*, 12> kSharpNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                     "F#", "G",  "G#", "A",  "A#", "B"};

// The pitch class of a note letter (C D E F G A B), -1 for another character.
int LetterPitch(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c':
      return 0;
    case 'd':
      return 2;
    case 'e':
      return 4;
    case 'f':
      return 5;
    case 'g':
      return 7;
    case 'a':
      return 9;
    case 'b':
      return 11;
    default:
      return -1;
  }
}

std::string Lowered(std::string_view text) {
  std::string lowered;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c)))
      lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lowered;
}

std::optional<MusicalKey> ParseWheel(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // One or two digits and exactly one character after them: "08b" passes, "8" and "8am" do not.
  // The limit also keeps std::stoi within range.
  if (digits == 0 || digits > 2 || text.size() != digits + 1) return std::nullopt;
  const int number = std::stoi(text.substr(0, digits));
  const char letter = text[digits];
  if (number < 1 || number > 12 || (letter != 'a' && letter != 'b')) return std::nullopt;
  // Number 8 is C major; each step round the wheel is a fifth (7 semitones) up.
  const int major_tonic = ((number - 8) * 7 % 12 + 12) % 12;
  // Numbers below 8 give a negative remainder, hence the added 12 above: 1 gives -49 % 12 = -1,
  // then 11, B major.
  if (letter == 'b') return MusicalKey{major_tonic, false};
  // The relative minor lies nine semitones up: "9a" has major tonic 7 (G), and 16 % 12 = 4 is E
  // minor.
  return MusicalKey{(major_tonic + 9) % 12, true};
}

std::optional<MusicalKey> ParseNoteName(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int tonic = LetterPitch(text[0]);
  if (tonic < 0) return std::nullopt;
  std::size_t at = 1;
  // The sharp and flat signs take three bytes in UTF-8, the ASCII forms one.
  if (at < text.size() && (text[at] == '#' || text.compare(at, 3, "\xe2\x99\xaf") == 0)) {
    tonic += 1;
    at += text[at] == '#' ? 1 : 3;
  } else if (at < text.size() && (text[at] == 'b' || text.compare(at, 3, "\xe2\x99\xad") == 0)) {
    // Eleven up is one down modulo 12 without going negative: "bb" gives 22, reduced to 10 below.
    tonic += 11;
    at += text[at] == 'b' ? 1 : 3;
  }
  // The whole remainder must equal a mode word, so trailing text is refused; an empty one means
  // major.
  const std::string mode = text.substr(at);
  static const std::array<const char*, 4> kMinor = {"m", "min", "minor", "moll"};
  static const std::array<const char*, 4> kMajor = {"", "maj", "major", "dur"};
  for (const char* word : kMinor) {
    if (mode == word) return MusicalKey{tonic % 12, true};
  }
  for (const char* word : kMajor) {
    if (mode == word) return MusicalKey{tonic % 12, false};
  }
  return std::nullopt;
}

}  // namespace

std::string KeyName(MusicalKey key) {
  // Tonic must not be negative: its remainder would be too, and would index outside the array.
  return std::string(kSharpNames[static_cast<std::size_t>(key.Tonic % 12)]) +
         (key.Minor ? " minor" : " major");
}

int WheelNumber(MusicalKey key) {
  // A minor key sits with its relative major, three semitones up.
  const int major_tonic = key.Minor ? (key.Tonic + 3) % 12 : key.Tonic % 12;
  // G major: 49 % 12 = 1 fifth above C, then 8 + 1 = 9.
  return (major_tonic * 7 % 12 + 7) % 12 + 1;
}

std::string WheelName(MusicalKey key) {
  return std::to_string(WheelNumber(key)) + (key.Minor ? "A" : "B");
}

std::optional<MusicalKey> ParseKeyText(std::string_view text) {
  const std::string lowered = Lowered(text);
  if (lowered.empty()) return std::nullopt;
  if (std::isdigit(static_cast<unsigned char>(lowered[0]))) return ParseWheel(lowered);
  return ParseNoteName(lowered);
}

}  // namespace turnova
