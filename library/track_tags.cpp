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

// The field's values, from the first tag that has any, joined as one text.
std::string Field(const OpenedFile& opened, const char* key) {
  for (const TagLib::PropertyMap& tag : opened.Tags) {
    const auto found = tag.find(key);
    if (found == tag.end()) continue;
    std::string joined;
    for (const TagLib::String& value : found->second) {
      const std::string text = Utf8(value.stripWhiteSpace());
      if (text.empty()) continue;
      if (!joined.empty()) joined += ", ";
      joined += text;
    }
    if (!joined.empty()) return joined;
  }
  return {};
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
  tags.Artist = Field(opened, "ARTIST");
  tags.Title = Field(opened, "TITLE");
  tags.Album = Field(opened, "ALBUM");
  tags.Genre = Field(opened, "GENRE");
  tags.Comment = Field(opened, "COMMENT");
  tags.Year = LeadingNumber(Field(opened, "DATE"));
  tags.TrackNumber = LeadingNumber(Field(opened, "TRACKNUMBER"));
  tags.Bpm = BpmNumber(Field(opened, "BPM"));
  tags.InitialKey = Field(opened, "INITIALKEY");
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
