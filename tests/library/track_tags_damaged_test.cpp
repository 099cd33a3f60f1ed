// Which tag and which kind win, the title of an untagged track, Latin-1 text that holds UTF-8,
// and damaged files: what could be read, or a reason, never a crash.
#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>

#include <functional>
#include <stdexcept>

#include "library/track_tags.h"
#include "tests/engine/reader_test_support.h"
#include "tests/library/tagged_files.h"

namespace turnova {
namespace {

std::string Bytes(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void Write(const std::string& path, const std::string& bytes) {
  test::WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::string Untagged(const test::TempDir& dir, const std::string& name, const char* codec) {
  const std::string path = dir.File(name);
  test::MakeAudio(path, codec);
  return Bytes(test::ReadBytes(path));
}

// The four bytes of an ID3v2.4 size, seven bits each.
std::string Synchsafe(std::uint32_t size) {
  std::string bytes(4, '\0');
  for (int i = 3; i >= 0; --i, size >>= 7) bytes[i] = static_cast<char>(size & 0x7F);
  return bytes;
}

// A text frame of ID3v2.4 whose size field says `statedSize` (its true size by default), its
// encoding byte saying UTF-8 unless told.
std::string TextFrame(const char* id, const std::string& text, std::uint32_t statedSize = 0,
                      char encoding = '\x03') {
  const std::string body = encoding + text;
  return std::string(id) + Synchsafe(statedSize != 0 ? statedSize : body.size()) +
         std::string(2, '\0') + body;
}

std::string Id3v24(const std::string& frames, std::uint32_t statedSize = 0) {
  return std::string("ID3\x04\x00\x00", 6) +
         Synchsafe(statedSize != 0 ? statedSize : frames.size()) + frames;
}

TEST(TrackTagsTest, Id3v2WinsOverId3v1WhereBothHoldAField) {
  const test::TempDir dir;
  const std::string path = dir.File("both.mp3");
  test::MakeAudio(path, "libmp3lame");
  {
    TagLib::MPEG::File file(path.c_str());
    TagLib::ID3v2::Tag& v2 = *file.ID3v2Tag(true);
    v2.setTitle(TagLib::String("Título novo", TagLib::String::UTF8));
    v2.setArtist(TagLib::String("Artista novo", TagLib::String::UTF8));
    TagLib::ID3v1::Tag& v1 = *file.ID3v1Tag(true);
    v1.setTitle("Titulo antigo");
    v1.setArtist("Artista antigo");
    v1.setAlbum(TagLib::String("Álbum só no v1", TagLib::String::UTF8));
    ASSERT_TRUE(file.save(TagLib::MPEG::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                          TagLib::File::DoNotDuplicate));
  }
  const TrackTagsReading reading = ReadTrackTags(path);
  ASSERT_TRUE(reading.Tags) << reading.Failure;
  EXPECT_EQ(reading.Tags->Title, "Título novo");
  EXPECT_EQ(reading.Tags->Artist, "Artista novo");
  EXPECT_EQ(reading.Tags->Album, "Álbum só no v1");
}

// Files are renamed and mislabelled; the reader plays them by their content, and so are their
// tags read.
TEST(TrackTagsTest, TheContentTellsTheKindWhateverTheExtension) {
  const test::TempDir dir;
  const std::string flac = Untagged(dir, "a.flac", "flac");
  Write(dir.File("flac named.mp3"), flac);
  const std::string mp3 = Untagged(dir, "a.mp3", "libmp3lame");
  Write(dir.File("mp3 named.ogg"), Id3v24(TextFrame("TIT2", "Só MP3")) + mp3);

  const TrackTagsReading asMp3 = ReadTrackTags(dir.File("flac named.mp3"));
  ASSERT_TRUE(asMp3.Tags) << asMp3.Failure;
  EXPECT_EQ(asMp3.Tags->Format, "FLAC");
  const TrackTagsReading asOgg = ReadTrackTags(dir.File("mp3 named.ogg"));
  ASSERT_TRUE(asOgg.Tags) << asOgg.Failure;
  EXPECT_EQ(asOgg.Tags->Format, "MP3");
  EXPECT_EQ(asOgg.Tags->Title, "Só MP3");
}

TEST(TrackTagsTest, AnUntaggedTrackIsTitledByItsFileName) {
  const test::TempDir dir;
  const std::string path = dir.File("07 Canção sem nome.flac");
  test::MakeAudio(path, "flac");
  const TrackTagsReading reading = ReadTrackTags(path);
  ASSERT_TRUE(reading.Tags) << reading.Failure;
  EXPECT_EQ(reading.Tags->Title, "");
  EXPECT_EQ(DisplayTitle(*reading.Tags, path), "07 Canção sem nome");
}

TEST(TrackTagsTest, TheDisplayTitleIsTheTitleTagOrTheFileNameAsAPersonReadsIt) {
  struct Case {
    std::string Title, Path, Shown;
  };
  const Case cases[] = {
      {"Tagged", "/m/Other name.mp3", "Tagged"},
      {"", "/m/Artista/Álbum/02 Canção.mp3", "02 Canção"},
      {"", "/m/02 Can\xE7\xE3o.mp3", "02 Canção"},              // Latin-1 bytes from an old disk
      {"", "/m/cut \xC3.mp3", "cut Ã"},                         // a cut UTF-8 sequence
      {"", "/m/bad \x80\xFF.wav", "bad \xEF\xBF\xBD\xC3\xBF"},  // U+FFFD, then ÿ
      {"", "/m/no extension", "no extension"},
      {"", "/m/two.dots.flac", "two.dots"},
      {"", "/m/.hidden", ".hidden"},
      {"", "bare.ogg", "bare"},
  };
  for (const Case& c : cases) {
    TrackTags tags;
    tags.Title = c.Title;
    EXPECT_EQ(DisplayTitle(tags, c.Path), c.Shown) << c.Path;
  }
}

// An untagged file of `codec` tagged by TagLib with a title, a track number and a composer:
// FLAC keeps the fields in the order of their names, MP4 the atoms in the order of theirs, so
// the track number follows the title in one and the composer in the other.
template <typename File>
std::string Tagged(const test::TempDir& dir, const std::string& name, const char* codec) {
  const std::string path = dir.File(name);
  test::MakeAudio(path, codec);
  {
    File file(path.c_str());
    TagLib::PropertyMap fields;
    fields.insert("TITLE", TagLib::StringList("Antes do estrago"));
    fields.insert("TRACKNUMBER", TagLib::StringList("5"));
    fields.insert("COMPOSER", TagLib::StringList("Perdido"));
    file.setProperties(fields);
    if (!file.save()) throw std::runtime_error("cannot tag " + path);
  }
  return Bytes(test::ReadBytes(path));
}

// Overwrites the four bytes before `marker` (a length field) with `size`.
void SetSizeBefore(std::string& bytes, const std::string& marker, const std::string& size) {
  const std::size_t at = bytes.find(marker);
  if (at == std::string::npos || at < 4) throw std::runtime_error("no " + marker);
  bytes.replace(at - 4, 4, size);
}

// Each damaged file gives either what could be read (the title, where the damage lies after
// it) or its reason.
struct Damage {
  const char* Name;
  const char* FileName;
  std::function<std::string(const test::TempDir&)> Bytes;
  std::string Title;
  std::string Failure;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.Name; }

std::vector<Damage> Damages() {
  const auto mp3 = [](const test::TempDir& dir) { return Untagged(dir, "a.mp3", "libmp3lame"); };
  return {
      {"EmptyFile", "empty.mp3", [](const test::TempDir&) { return std::string(); }, "",
       "O arquivo está vazio."},
      {"TextNamedMp3", "notes.mp3",
       [](const test::TempDir&) {
         std::string text;
         for (int i = 0; i < 200; ++i) text += "Isto não é música, é uma lista de compras.\n";
         return text;
       },
       "", "O arquivo não é um arquivo MP3."},
      {"TextOfUnknownKind", "notes.txt",
       [](const test::TempDir&) { return std::string("só texto"); }, "",
       "O arquivo não é de um formato de áudio conhecido."},
      {"FrameSizeBeyondTheTag", "bogus frame.mp3",
       [mp3](const test::TempDir& dir) {
         return Id3v24(TextFrame("TIT2", "Antes do estrago") +
                       TextFrame("TPE1", "Perdido", 0x0FFFFFFF)) +
                mp3(dir);
       },
       "Antes do estrago", ""},
      {"FrameCutByTheTagsEnd", "cut frame.mp3",
       [mp3](const test::TempDir& dir) {
         const std::string frames = TextFrame("TIT2", "Inteiro") + TextFrame("TPE1", "Cortado");
         return Id3v24(frames, static_cast<std::uint32_t>(frames.size() - 4)) + mp3(dir);
       },
       "Inteiro", ""},
      {"TagSizeBeyondTheFile", "bogus tag.mp3",
       [mp3](const test::TempDir& dir) {
         return Id3v24(TextFrame("TIT2", "Grande demais"), 0x0FFFFFFF) + mp3(dir).substr(0, 4096);
       },
       "", "O arquivo não é um arquivo MP3."},
      {"FileCutInsideTheTag", "cut tag.mp3",
       [](const test::TempDir&) {
         return Id3v24(TextFrame("TIT2", "Cortado no meio")).substr(0, 16);
       },
       "", "O arquivo não é um arquivo MP3."},
      {"FlacCommentLengthBogus", "bogus comment.flac",
       [](const test::TempDir& dir) {
         std::string flac = Untagged(dir, "a.flac", "flac");
         // The first block after STREAMINFO: its header's length set to the largest there is.
         flac[4 + 4 + 34 + 1] = '\xFF';
         flac[4 + 4 + 34 + 2] = '\xFF';
         flac[4 + 4 + 34 + 3] = '\xFF';
         return flac;
       },
       "", "O arquivo não é um arquivo FLAC."},
      {"FlacCommentFieldLengthBogus", "bogus field.flac",
       [](const test::TempDir& dir) {
         std::string flac = Tagged<TagLib::FLAC::File>(dir, "a.flac", "flac");
         SetSizeBefore(flac, "TRACKNUMBER=", "\xF0\xFF\xFF\x7F");
         return flac;
       },
       "Antes do estrago", ""},
      {"Mp4AtomSizeBogus", "bogus atom.m4a",
       [](const test::TempDir& dir) {
         std::string m4a = Tagged<TagLib::MP4::File>(dir, "a.m4a", "aac");
         SetSizeBefore(m4a,
                       "\xA9"
                       "wrt",
                       "\x7F\xFF\xFF\xF0");
         return m4a;
       },
       "Antes do estrago", ""},
      {"OggGranulePositionBogus", "bogus granule.ogg",
       [](const test::TempDir& dir) {
         std::string ogg = Tagged<TagLib::Ogg::Vorbis::File>(dir, "a.ogg", "libvorbis");
         // The last page's granule position, where the stream's length is read.
         const std::size_t lastPage = ogg.rfind("OggS");
         ogg.replace(lastPage + 6, 8, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F");
         return ogg;
       },
       "Antes do estrago", ""},
  };
}

class TrackTagsDamageTest : public testing::TestWithParam<Damage> {};

TEST_P(TrackTagsDamageTest, GivesWhatCouldBeReadOrItsReason) {
  const Damage& damage = GetParam();
  const test::TempDir dir;
  const std::string path = dir.File(damage.FileName);
  Write(path, damage.Bytes(dir));
  const TrackTagsReading reading = ReadTrackTags(path);
  EXPECT_EQ(reading.Failure, damage.Failure);
  EXPECT_EQ(reading.Tags.has_value(), damage.Failure.empty());
  if (reading.Tags) {
    EXPECT_EQ(reading.Tags->Title, damage.Title);
    EXPECT_GE(reading.Tags->DurationMs, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, TrackTagsDamageTest, testing::ValuesIn(Damages()),
                         [](const auto& info) { return std::string(info.param.Name); });

// An ID3v1 tag of the fields' bytes as given, each cut or padded with NULs to its room.
std::string Id3v1(const std::string& title, const std::string& artist) {
  const auto field = [](std::string bytes, std::size_t room) {
    bytes.resize(room, '\0');
    return bytes;
  };
  return "TAG" + field(title, 30) + field(artist, 30) + field("", 30) + field("2001", 4) +
         field("", 30) + "\xFF";
}

// Text that a tag says is Latin-1 but some writers fill with UTF-8.
TEST(TrackTagsTest, Latin1TextHoldingUtf8ReadsAsUtf8AndLatin1StaysLatin1) {
  struct Case {
    const char* Name;
    std::string Tag;
    std::string Title, Artist;
  };
  const Case cases[] = {
      {"id3v1 of UTF-8", Id3v1("Can\xC3\xA7\xC3\xA3o \xE2\x9C\x93", "Jos\xC3\xA9"), "Canção ✓",
       "José"},
      {"id3v1 of Latin-1", Id3v1("Can\xE7\xE3o", "Jos\xE9"), "Canção", "José"},
      {"id3v1 of ASCII", Id3v1("Plain", "Text"), "Plain", "Text"},
      {"id3v2 Latin-1 frames of UTF-8",
       Id3v24(TextFrame("TIT2", "Can\xC3\xA7\xC3\xA3o", 0, '\0') +
              TextFrame("TPE1", "Jos\xE9", 0, '\0')),
       "Canção", "José"},
  };
  const test::TempDir dir;
  const std::string mp3 = Untagged(dir, "a.mp3", "libmp3lame");
  for (const Case& c : cases) {
    const std::string path = dir.File("case.mp3");
    const bool v1 = c.Tag.rfind("TAG", 0) == 0;
    Write(path, v1 ? mp3 + c.Tag : c.Tag + mp3);
    const TrackTagsReading reading = ReadTrackTags(path);
    ASSERT_TRUE(reading.Tags) << c.Name << ": " << reading.Failure;
    EXPECT_EQ(reading.Tags->Title, c.Title) << c.Name;
    EXPECT_EQ(reading.Tags->Artist, c.Artist) << c.Name;
  }
}

TEST(TrackTagsTest, AMissingFileGivesItsReason) {
  const test::TempDir dir;
  const TrackTagsReading reading = ReadTrackTags(dir.File("gone.mp3"));
  EXPECT_FALSE(reading.Tags);
  EXPECT_EQ(reading.Failure, "O arquivo não pôde ser aberto.");
}

}  // namespace
}  // namespace turnova
