#include "library/track_tags.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "library/name_text.h"

namespace turnova {
namespace {

// An opened file with its tags, the one that wins first: where a file holds several (ID3v2
// and ID3v1 on an MP3), each field comes from the first tag that has it.
struct OpenedFile {
  std::unique_ptr<TagLib::File> File;
  std::vector<TagLib::PropertyMap> Tags;
  std::string Format;
};

// TagLib's properties() is no virtual function: each kind of tag is asked as itself, so the
// fields beyond the common ones (BPM and key among them) are read.
template <typename KindOfTag>
void AddTag(OpenedFile& opened, const KindOfTag* tag) {
  if (tag != nullptr && !tag->isEmpty()) opened.Tags.push_back(tag->properties());
}

OpenedFile Mpeg(TagLib::IOStream* stream) {
  auto file = std::make_unique<TagLib::MPEG::File>(stream, TagLib::ID3v2::FrameFactory::instance());
  OpenedFile opened;
  if (file->hasID3v2Tag()) AddTag(opened, file->ID3v2Tag());
  if (file->hasAPETag()) AddTag(opened, file->APETag());
  if (file->hasID3v1Tag()) AddTag(opened, file->ID3v1Tag());
  const TagLib::MPEG::Properties* properties = file->audioProperties();
  // Layers 1 and 2 play as MP3 does; a file without a frame is named for the usual layer.
  const int layer = properties != nullptr ? properties->layer() : 0;
  opened.Format = layer == 1 || layer == 2 ? "MP" + std::to_string(layer) : "MP3";
  opened.File = std::move(file);
  return opened;
}

OpenedFile Flac(TagLib::IOStream* stream) {
  auto file = std::make_unique<TagLib::FLAC::File>(stream, TagLib::ID3v2::FrameFactory::instance());
  OpenedFile opened;
  if (file->hasXiphComment()) AddTag(opened, file->xiphComment());
  if (file->hasID3v2Tag()) AddTag(opened, file->ID3v2Tag());
  if (file->hasID3v1Tag()) AddTag(opened, file->ID3v1Tag());
  opened.Format = "FLAC";
  opened.File = std::move(file);
  return opened;
}

OpenedFile Vorbis(TagLib::IOStream* stream) {
  auto file = std::make_unique<TagLib::Ogg::Vorbis::File>(stream);
  OpenedFile opened;
  AddTag(opened, file->tag());
  opened.Format = "Ogg Vorbis";
  opened.File = std::move(file);
  return opened;
}

OpenedFile Opus(TagLib::IOStream* stream) {
  auto file = std::make_unique<TagLib::Ogg::Opus::File>(stream);
  OpenedFile opened;
  AddTag(opened, file->tag());
  opened.Format = "Opus";
  opened.File = std::move(file);
  return opened;
}

OpenedFile Wav(TagLib::IOStream* stream) {
  auto file = std::make_unique<TagLib::RIFF::WAV::File>(stream);
  OpenedFile opened;
  if (file->hasID3v2Tag()) AddTag(opened, file->ID3v2Tag());
  if (file->hasInfoTag()) AddTag(opened, file->InfoTag());
  opened.Format = "WAV";
  opened.File = std::move(file);
  return opened;
}

OpenedFile Aiff(TagLib::IOStream* stream) {
  auto file = std::make_unique<TagLib::RIFF::AIFF::File>(stream);
  OpenedFile opened;
  if (file->hasID3v2Tag()) AddTag(opened, file->tag());
  opened.Format = "AIFF";
  opened.File = std::move(file);
  return opened;
}

// TagLib names no field after the key's freeform atom, which programs write in either case
// ("----:com.apple.iTunes:initialkey", "...:INITIALKEY").
void AddFreeformKey(TagLib::PropertyMap& properties, const TagLib::MP4::Tag& tag) {
  for (const auto& [name, item] : tag.itemMap()) {
    if (name.upper() == "----:COM.APPLE.ITUNES:INITIALKEY" && !item.toStringList().isEmpty()) {
      properties.insert("INITIALKEY", item.toStringList());
      return;
    }
  }
}

OpenedFile Mp4(TagLib::IOStream* stream) {
  auto file = std::make_unique<TagLib::MP4::File>(stream);
  OpenedFile opened;
  AddTag(opened, file->tag());
  if (!opened.Tags.empty()) AddFreeformKey(opened.Tags.front(), *file->tag());
  const TagLib::MP4::Properties* properties = file->audioProperties();
  const bool alac = properties != nullptr && properties->codec() == TagLib::MP4::Properties::ALAC;
  opened.Format = alac ? "M4A ALAC" : "M4A AAC";
  opened.File = std::move(file);
  return opened;
}

// Text a tag calls Latin-1 (all of ID3v1, the Latin-1 frames of ID3v2), where some writers put
// UTF-8 instead (ffmpeg's ID3v1 does): bytes that are valid UTF-8 beyond ASCII read as UTF-8,
// the rest as Latin-1. Accented Latin-1 is next to never valid UTF-8: "é" would have to follow
// "Ã".
TagLib::String Latin1OrUtf8(const TagLib::ByteVector& data) {
  std::string bytes(data.data(), data.size());
  bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const bool utf8 = QString::fromStdString(bytes).toStdString() == bytes;
  const TagLib::String::Type type = !ascii && utf8 ? TagLib::String::UTF8 : TagLib::String::Latin1;
  return TagLib::String(bytes, type).stripWhiteSpace();
}

class Id3v1Text final : public TagLib::ID3v1::StringHandler {
 public:
  TagLib::String parse(const TagLib::ByteVector& data) const override { return Latin1OrUtf8(data); }
};

class Id3v2Latin1Text final : public TagLib::ID3v2::Latin1StringHandler {
 public:
  TagLib::String parse(const TagLib::ByteVector& data) const override { return Latin1OrUtf8(data); }
};

// TagLib keeps one handler for all its files; set once, before the first file is read.
void UseLatin1OrUtf8() {
  static const Id3v1Text id3v1;
  static const Id3v2Latin1Text id3v2;
  TagLib::ID3v1::Tag::setStringHandler(&id3v1);
  TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
}

using Opener = OpenedFile (*)(TagLib::IOStream*);
using ContentTest = bool (*)(TagLib::IOStream*);

struct Kind {
  ContentTest HasContent;
  Opener Open;
  std::vector<std::string_view> Extensions;
};

// In the order the content is tested: MPEG audio last, as its frames are the easiest to find
// by chance in other data.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {TagLib::RIFF::WAV::File::isSupported, Wav, {"wav"}},
      {TagLib::RIFF::AIFF::File::isSupported, Aiff, {"aif", "aiff", "aifc"}},
      {TagLib::FLAC::File::isSupported, Flac, {"flac"}},
      {TagLib::Ogg::Vorbis::File::isSupported, Vorbis, {"ogg", "oga"}},
      {TagLib::Ogg::Opus::File::isSupported, Opus, {"opus"}},
      {TagLib::MP4::File::isSupported, Mp4, {"m4a", "mp4"}},
      {TagLib::MPEG::File::isSupported, Mpeg, {"mp3", "mp2", "mp1", "mpga"}},
  };
  return kinds;
}

std::string LowerExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

const Kind* KindOf(TagLib::IOStream* stream, std::string_view path) {
  for (const Kind& kind : Kinds()) {
    if (kind.HasContent(stream)) return &kind;
  }
  const std::string extension = LowerExtension(path);
  for (const Kind& kind : Kinds()) {
    for (std::string_view known : kind.Extensions) {
      if (extension == known) return &kind;
    }
  }
  return nullptr;
}

std::string Utf8(const TagLib::String& text) { return text.to8Bit(true); }

// The field's values in the first tag that has any; empty ones and repeats left out (a
// writer that puts the key in TKEY and again in TXXX:INITIALKEY gives it twice).
std::vector<std::string> Values(const OpenedFile& opened, const char* key) {
  for (const TagLib::PropertyMap& tag : opened.Tags) {
    const auto found = tag.find(key);
    if (found == tag.end()) continue;
    std::vector<std::string> values;
    for (const TagLib::String& value : found->second) {
      std::string text = Utf8(value.stripWhiteSpace());
      if (!text.empty() && std::find(values.begin(), values.end(), text) == values.end()) {
        values.push_back(std::move(text));
      }
    }
    if (!values.empty()) return values;
  }
  return {};
}

// A text field: its values joined ("Artist A, Artist B").
std::string Text(const OpenedFile& opened, const char* key) {
  std::string joined;
  for (const std::string& value : Values(opened, key)) {
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

// A field of one value (a year, a tempo, a key): the first.
std::string First(const OpenedFile& opened, const char* key) {
  std::vector<std::string> values = Values(opened, key);
  return values.empty() ? std::string() : std::move(values.front());
}

// The number a text starts with ("2019-05-01" is 2019, "3/12" is 3), or 0.
int LeadingNumber(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  (void)end;
  return error == std::errc() && number > 0 ? number : 0;
}

double BpmNumber(std::string_view text) {
  double bpm = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bpm);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return std::isfinite(bpm) && bpm > 0 ? bpm : 0;
}

TrackTags TagsOf(const OpenedFile& opened) {
  TrackTags tags;
  tags.Artist = Text(opened, "ARTIST");
  tags.Title = Text(opened, "TITLE");
  tags.Album = Text(opened, "ALBUM");
  tags.Genre = Text(opened, "GENRE");
  // Vorbis comments name the field DESCRIPTION where other tags say COMMENT.
  tags.Comment = Text(opened, "COMMENT");
  if (tags.Comment.empty()) tags.Comment = Text(opened, "DESCRIPTION");
  tags.Year = LeadingNumber(First(opened, "DATE"));
  tags.TrackNumber = LeadingNumber(First(opened, "TRACKNUMBER"));
  tags.Bpm = BpmNumber(First(opened, "BPM"));
  tags.InitialKey = First(opened, "INITIALKEY");
  tags.Key = ParseKeyText(tags.InitialKey);
  // A damaged stream's positions (an Ogg page's granule, say) can make TagLib's length
  // overflow into a negative one, which says nothing.
  tags.DurationMs = std::max(0, opened.File->audioProperties()->lengthInMilliseconds());
  tags.Format = opened.Format;
  return tags;
}

TrackTagsReading Failed(std::string reason) { return {std::nullopt, std::move(reason)}; }

}  // namespace

TrackTagsReading ReadTrackTags(const std::string& path) {
  static const bool handlersSet = (UseLatin1OrUtf8(), true);
  (void)handlersSet;
  TagLib::FileStream stream(path.c_str(), true);
  if (!stream.isOpen()) return Failed("O arquivo não pôde ser aberto.");
  if (stream.length() == 0) return Failed("O arquivo está vazio.");
  const Kind* kind = KindOf(&stream, path);
  if (kind == nullptr) return Failed("O arquivo não é de um formato de áudio conhecido.");
  const OpenedFile opened = kind->Open(&stream);
  // TagLib keeps a file whose tags it could read even when no audio follows them (a text file
  // named .mp3, a file cut inside its tag); the reader plays none of them.
  const TagLib::AudioProperties* audio = opened.File->audioProperties();
  if (!opened.File->isValid() || audio == nullptr || audio->sampleRate() <= 0) {
    return Failed("O arquivo não é um arquivo " + opened.Format + ".");
  }
  return {TagsOf(opened), {}};
}

std::string DisplayTitle(const TrackTags& tags, std::string_view path) {
  if (!tags.Title.empty()) return tags.Title;
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name_text(name).toStdString();
}

}  // namespace turnova
