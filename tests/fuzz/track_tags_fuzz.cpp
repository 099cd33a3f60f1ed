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

constexpr std::array<std::string_view, 7> kExtensions = {"mp3", "flac", "ogg", "opus",
                                                         "m4a", "wav",  "aiff"};

// A name with one of the extensions, linked to the input's file while it lives. libFuzzer
// ends without running destructors, so the link lasts one input, not the whole run.
class NamedLink {
 public:
  NamedLink(const std::string& target, std::string_view extension)
      : path_("/tmp/track-tags-fuzz-" + std::to_string(getpid()) + "." + std::string(extension)) {
    Require(symlink(target.c_str(), path_.c_str()) == 0);
  }
  ~NamedLink() { unlink(path_.c_str()); }
  NamedLink(const NamedLink&) = delete;
  NamedLink& operator=(const NamedLink&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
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
  const std::string& path = file.Write(data, size);
  Check(path);
  // The extension is chosen by the input, so every one is tried over every kind of content.
  const NamedLink named(path, kExtensions[size % kExtensions.size()]);
  Check(named.path());
  return 0;
}
