#pragma once

#include <array>
#include <string_view>

namespace turnova {

// The file name extensions of the formats the reader plays, with the format's name as the
// collection shows it. Whatever lists or picks playable files goes by this one table.
struct AudioFormatExtension {
  std::string_view Extension;
  std::string_view Format;
};

inline constexpr std::array<AudioFormatExtension, 11> kAudioFormatExtensions = {{
    {"wav", "WAV"},
    {"wave", "WAV"},
    {"aif", "AIFF"},
    {"aiff", "AIFF"},
    {"aifc", "AIFF"},
    {"flac", "FLAC"},
    {"ogg", "OGG"},
    {"oga", "OGG"},
    {"opus", "OPUS"},
    {"mp3", "MP3"},
    {"m4a", "M4A"},
}};

// The format of a file by its name's extension, letters of any case ("Faixa.FLAC" is "FLAC");
// empty when the reader plays no such file.
inline std::string_view AudioFormatOfName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view extension = name.substr(dot + 1);
  for (const AudioFormatExtension& known : kAudioFormatExtensions) {
    if (known.Extension.size() != extension.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < extension.size() && same; ++k) {
      char c = extension[k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == known.Extension[k];
    }
    if (same) return known.Format;
  }
  return {};
}

}  // namespace turnova
