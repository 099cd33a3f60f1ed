// Fuzz target of the tag reader: any bytes read as a file whose kind its content tells, and
// again under one of the extensions the reader knows, so the kind an extension forces is
// opened over bytes of any other kind too.
//
// What must hold: the reading gives tags or a reason, never both; the texts are UTF-8; the
// numbers are never negative; the key is the one its tag names; the display title is UTF-8.

#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "library/track_tags.h"
#include "tests/fuzz/memory_file.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool IsUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
         QByteArray::fromStdString(text);
}

// Names with the extensions, each a link to the input's file.
class NamedLinks {
 public:
  explicit NamedLinks(const std::string& target) {
    char pattern[] = "/tmp/track-tags-fuzz-XXXXXX";
    Require(mkdtemp(pattern) != nullptr);
    dir_ = pattern;
    for (std::size_t i = 0; i < kExtensions.size(); ++i) {
      links_[i] = dir_ + "/input." + std::string(kExtensions[i]);
      Require(symlink(target.c_str(), links_[i].c_str()) == 0);
    }
  }
  ~NamedLinks() { std::filesystem::remove_all(dir_); }

  // One of the names, chosen by the input so every name is tried over every kind of content.
  const std::string& For(std::size_t size) const { return links_[size % links_.size()]; }

 private:
  static constexpr std::array<std::string_view, 7> kExtensions = {"mp3", "flac", "ogg", "opus",
                                                                  "m4a", "wav",  "aiff"};
  std::string dir_;
  std::array<std::string, kExtensions.size()> links_;
};

void Check(const std::string& path) {
  const turnova::TrackTagsReading reading = turnova::ReadTrackTags(path);
  Require(reading.Tags.has_value() == reading.Failure.empty());
  if (!reading.Tags) return;
  const turnova::TrackTags& tags = *reading.Tags;
  for (const std::string* text : {&tags.Artist, &tags.Title, &tags.Album, &tags.Genre,
                                  &tags.Comment, &tags.InitialKey, &tags.Format}) {
    Require(IsUtf8(*text));
  }
  Require(!tags.Format.empty());
  Require(tags.Year >= 0 && tags.TrackNumber >= 0 && tags.DurationMs >= 0);
  Require(std::isfinite(tags.Bpm) && tags.Bpm >= 0);
  Require(tags.Key == turnova::ParseKeyText(tags.InitialKey));
  Require(IsUtf8(turnova::DisplayTitle(tags, path)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static turnova::fuzz::MemoryFile file;
  static const std::string& path = file.Write(nullptr, 0);
  static const NamedLinks links(path);
  file.Write(data, size);
  Check(path);
  Check(links.For(size));
  return 0;
}
