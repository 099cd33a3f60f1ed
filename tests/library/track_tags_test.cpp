// Tags read from files tagged at test time in every encoding a collection holds.
#include "library/track_tags.h"

#include <gtest/gtest.h>
#include <taglib/aifffile.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <cstdlib>
#include <functional>

#include "tests/engine/reader_test_support.h"
#include "tests/library/tagged_files.h"

namespace turnova {
namespace {

using test::HoldsBytes;
using test::Latin1;
using test::Utf16Le;

// The texts a fixture is tagged with, as written into the tag.
struct Written {
  // Held as text even where a format stores a number. The ID3v1 and MP4 writers convert with atoi,
  // which stops at the first character that is not a digit: "3/12" gives 3 and "174.00" gives 174.
  std::string Artist, Title, Album, Genre, Comment, Date, Track, Bpm, Key;
};

// Accents that Latin-1 holds, for the tags that can hold nothing else.
const Written kLatin1Text{
    "José Gonçalves", "Canção do Mar", "Ação Total", "Rock", "Ótimo", "1998", "7", "128", "Am"};
// Beyond Latin-1, for the Unicode encodings.
const Written kUnicodeText{"Björk & Ólafur Arnalds",
                           "Ελληνικά — 東京の夜",
                           "Émoção “Ao Vivo”",
                           "Música Eletrônica",
                           "Ça va ✓",
                           "2019-05-01",
                           "3/12",
                           "174.00",
                           "F#m"};

// TagLib reads a plain std::string as Latin-1 unless told otherwise, so "é" would become two
// characters. Naming UTF-8 here keeps the accents whole.
TagLib::String Text(const std::string& utf8) { return TagLib::String(utf8, TagLib::String::UTF8); }

// `encoding` sets how the frame's bytes are stored in the file, not how `text` is read: `text` is
// UTF-8 in either case.
void AddTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const std::string& text,
                  TagLib::String::Type encoding) {
  // A cleared field leaves no frame at all, rather than one with empty text.
  if (text.empty()) return;
  auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encoding);
  frame->setText(Text(text));
  // The tag owns the frame from here on and deletes it, so the frame must come from new and must
  // not be deleted by the caller.
  tag.addFrame(frame);
}

// Every field as its own frame in `encoding`; the year goes in TDRC, which TagLib writes as
// TYER in a v2.3 tag.
void FillId3v2(TagLib::ID3v2::Tag& tag, const Written& text, TagLib::String::Type encoding) {
  AddTextFrame(tag, "TPE1", text.Artist, encoding);
  AddTextFrame(tag, "TIT2", text.Title, encoding);
  AddTextFrame(tag, "TALB", text.Album, encoding);
  AddTextFrame(tag, "TCON", text.Genre, encoding);
  AddTextFrame(tag, "TDRC", text.Date, encoding);
  AddTextFrame(tag, "TRCK", text.Track, encoding);
  AddTextFrame(tag, "TBPM", text.Bpm, encoding);
  AddTextFrame(tag, "TKEY", text.Key, encoding);
  // A comment frame carries a three-letter language code beside its text, so it cannot go through
  // AddTextFrame. Unlike the fields above, it is added even when its text is empty.
  auto* comment = new TagLib::ID3v2::CommentsFrame(encoding);
  comment->setLanguage("por");
  comment->setText(Text(text.Comment));
  tag.addFrame(comment);
}

// Being a void function lets it use ASSERT_TRUE. A failed assertion returns from this helper
// alone; the calling test runs on to its check of the file's bytes.
void TagMp3Id3v2(const std::string& path, const Written& text, TagLib::String::Type encoding,
                 TagLib::ID3v2::Version version) {
  TagLib::MPEG::File file(path.c_str());
  // The argument true creates the tag when the file has none; without it the pointer may be null.
  FillId3v2(*file.ID3v2Tag(true), text, encoding);
  // StripOthers drops the tags of other kinds, and DoNotDuplicate stops TagLib from copying fields
  // between ID3v1 and ID3v2. What is read back can then come only from the ID3v2 tag of the
  // version asked for.
  ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, version,
                        TagLib::File::DoNotDuplicate));
}

// ID3v1 has fixed fields: 30 bytes for the artist, title and album, and 28 for the comment once a
// track number is stored. Longer texts would be cut and could not be read back exactly.
void TagMp3Id3v1(const std::string& path, const Written& text) {
  TagLib::MPEG::File file(path.c_str());
  TagLib::ID3v1::Tag& tag = *file.ID3v1Tag(true);
  tag.setArtist(Text(text.Artist));
  tag.setTitle(Text(text.Title));
  tag.setAlbum(Text(text.Album));
  // Stored as an index in the ID3v1 genre list, so the name must be one of that list. "Rock" is
  // kept as 17; a name outside the list would be lost.
  tag.setGenre(Text(text.Genre));
  tag.setComment(Text(text.Comment));
  tag.setYear(std::atoi(text.Date.c_str()));
  tag.setTrack(std::atoi(text.Track.c_str()));
  ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                        TagLib::File::DoNotDuplicate));
}

// Shared by FLAC, Ogg Vorbis and Opus. Track, date and BPM go in unconverted, so the reader itself
// has to get 3 from "3/12", 2019 from "2019-05-01" and 174 from "174.00".
void FillXiph(TagLib::Ogg::XiphComment& tag, const Written& text) {
  tag.addField("ARTIST", Text(text.Artist));
  tag.addField("TITLE", Text(text.Title));
  tag.addField("ALBUM", Text(text.Album));
  tag.addField("GENRE", Text(text.Genre));
  tag.addField("COMMENT", Text(text.Comment));
  tag.addField("DATE", Text(text.Date));
  tag.addField("TRACKNUMBER", Text(text.Track));
  tag.addField("BPM", Text(text.Bpm));
  tag.addField("INITIALKEY", Text(text.Key));
}

void TagFlac(const std::string& path, const Written& text) {
  TagLib::FLAC::File file(path.c_str());
  FillXiph(*file.xiphComment(true), text);
  ASSERT_TRUE(file.save());
}

// The Vorbis and Opus file classes are unrelated in their tag() but both return a Xiph comment, so
// one template serves the two. The class must match the codec the fixture was made with.
template <typename OggFile>
void TagOgg(const std::string& path, const Written& text) {
  OggFile file(path.c_str());
  FillXiph(*file.tag(), text);
  ASSERT_TRUE(file.save());
}

// The atoms iTunes writes; the key in the freeform atom other programs share, named in lower
// case by some and in upper case by others.
void TagMp4(const std::string& path, const Written& text, const char* keyAtom) {
  TagLib::MP4::File file(path.c_str());
  TagLib::MP4::Tag& tag = *file.tag();
  // Text() turns the two UTF-8 bytes of "©" into the one character that TagLib writes as the
  // single byte 0xA9. A bare literal would be read as Latin-1 and give a five-character name,
  // where an atom's name has four.
  tag.setItem(Text("©ART"), TagLib::StringList(Text(text.Artist)));
  tag.setItem(Text("©nam"), TagLib::StringList(Text(text.Title)));
  tag.setItem(Text("©alb"), TagLib::StringList(Text(text.Album)));
  tag.setItem(Text("©gen"), TagLib::StringList(Text(text.Genre)));
  tag.setItem(Text("©cmt"), TagLib::StringList(Text(text.Comment)));
  tag.setItem(Text("©day"), TagLib::StringList(Text(text.Date)));
  // This atom holds a pair of numbers, track and total. The total is fixed at 12 to agree with the
  // "3/12" of the Unicode text.
  tag.setItem("trkn", TagLib::MP4::Item(std::atoi(text.Track.c_str()), 12));
  // A whole number is stored here, so a BPM with a fraction would lose it; the rows expect 174
  // from "174.00".
  tag.setItem("tmpo", TagLib::MP4::Item(std::atoi(text.Bpm.c_str())));
  tag.setItem(keyAtom, TagLib::StringList(Text(text.Key)));
  ASSERT_TRUE(file.save());
}

// Neither the BPM nor the key is written, so a row using this writer must clear both in its text:
// the test compares the key read back with the row's own.
void TagWavInfo(const std::string& path, const Written& text) {
  TagLib::RIFF::WAV::File file(path.c_str());
  TagLib::RIFF::Info::Tag& tag = *file.InfoTag();
  tag.setFieldText("IART", Text(text.Artist));
  tag.setFieldText("INAM", Text(text.Title));
  tag.setFieldText("IPRD", Text(text.Album));
  tag.setFieldText("IGNR", Text(text.Genre));
  tag.setFieldText("ICMT", Text(text.Comment));
  tag.setFieldText("ICRD", Text(text.Date));
  tag.setFieldText("IPRT", Text(text.Track));
  // Saving the INFO chunk alone keeps an ID3 chunk from supplying the values in its place.
  ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::Info));
}

void TagWavId3(const std::string& path, const Written& text) {
  TagLib::RIFF::WAV::File file(path.c_str());
  // UTF-8 text belongs to ID3v2.4, the version TagLib saves by default here.
  FillId3v2(*file.ID3v2Tag(), text, TagLib::String::UTF8);
  ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::ID3v2));
}

void TagAiff(const std::string& path, const Written& text) {
  TagLib::RIFF::AIFF::File file(path.c_str());
  // TagLib writes this type as a byte order mark followed by little-endian units, which is why the
  // AIFF row looks for its title with Utf16Le.
  FillId3v2(*file.tag(), text, TagLib::String::UTF16);
  ASSERT_TRUE(file.save());
}

// One row of the encoding test: make FileName with Codec, write Text through Tag, find the title's
// bytes through Encoded, then compare the reading with the rest. The rows are filled by position,
// so a member added or moved here must be added or moved in each row of Encodings().
struct Encoding {
  const char* Name;
  const char* FileName;
  const char* Codec;
  Written Text;
  // A std::function, so that plain functions, template instances and capturing lambdas fit the
  // same column.
  std::function<void(const std::string&, const Written&)> Tag;
  // The title as the file's bytes must hold it, in the tag's own encoding.
  std::function<std::string(const std::string&)> Encoded;
  // Names the codec as well as the container where one extension serves two: both .m4a rows differ
  // here, "M4A AAC" against "M4A ALAC".
  std::string Format;
  // What is read back where it differs from what was written.
  std::string Genre;
  // The numbers expected from the texts: "2019-05-01" is year 2019, and "3/12" is track 3.
  int Year, TrackNumber;
  // Zero stands for a tag without a BPM.
  double Bpm;
};

// The fixture texts are UTF-8 already, so this returns them unchanged; it fills the Encoded column
// for tags that store UTF-8.
std::string AsUtf8(const std::string& text) { return text; }

// The genre "(17)" of ID3 tags is number 17 of the ID3v1 list, read as its name.
Written WithGenreNumber(Written text) {
  // Changes the copy, not the shared constant. The row using it expects "Rock", so a reader
  // handing back the raw "(17)" fails.
  text.Genre = "(17)";
  return text;
}

// ID3v1 holds no BPM or key; RIFF INFO neither.
Written WithoutBpmAndKey(Written text) {
  // The cleared key is also the expected one: the test compares InitialKey with the row's text,
  // while the expected BPM of 0 stands in the row itself.
  text.Bpm.clear();
  text.Key.clear();
  return text;
}

std::vector<Encoding> Encodings() {
  using TagLib::String;
  // Binds an encoding and a version and returns a writer with the signature of Encoding::Tag. The
  // inner lambda must capture by copy, since it runs long after these parameters are gone.
  const auto id3v2 = [](String::Type encoding, TagLib::ID3v2::Version version) {
    return [=](const std::string& path, const Written& text) {
      TagMp3Id3v2(path, text, encoding, version);
    };
  };
  // Copies the pointer, not the characters. That holds for the string literals passed below; a
  // temporary string's c_str() would dangle by the time the test runs.
  const auto mp4 = [](const char* keyAtom) {
    return [=](const std::string& path, const Written& text) { TagMp4(path, text, keyAtom); };
  };
  return {
      {"Id3v1Latin1", "v1.mp3", "libmp3lame", WithoutBpmAndKey(kLatin1Text), TagMp3Id3v1, Latin1,
       "MP3", "Rock", 1998, 7, 0},
      {"Id3v23Utf16", "v23u16.mp3", "libmp3lame", kUnicodeText,
       id3v2(String::UTF16, TagLib::ID3v2::v3), Utf16Le, "MP3", kUnicodeText.Genre, 2019, 3, 174},
      {"Id3v23Latin1", "v23l1.mp3", "libmp3lame", WithGenreNumber(kLatin1Text),
       id3v2(String::Latin1, TagLib::ID3v2::v3), Latin1, "MP3", "Rock", 1998, 7, 128},
      {"Id3v24Utf8", "v24.mp3", "libmp3lame", kUnicodeText, id3v2(String::UTF8, TagLib::ID3v2::v4),
       AsUtf8, "MP3", kUnicodeText.Genre, 2019, 3, 174},
      {"FlacVorbisComment", "a.flac", "flac", kUnicodeText, TagFlac, AsUtf8, "FLAC",
       kUnicodeText.Genre, 2019, 3, 174},
      {"OggVorbisComment", "a.ogg", "libvorbis", kUnicodeText, TagOgg<TagLib::Ogg::Vorbis::File>,
       AsUtf8, "Ogg Vorbis", kUnicodeText.Genre, 2019, 3, 174},
      {"OpusVorbisComment", "a.opus", "libopus", kUnicodeText, TagOgg<TagLib::Ogg::Opus::File>,
       AsUtf8, "Opus", kUnicodeText.Genre, 2019, 3, 174},
      {"M4aAacAtoms", "aac.m4a", "aac", kUnicodeText, mp4("----:com.apple.iTunes:initialkey"),
       AsUtf8, "M4A AAC", kUnicodeText.Genre, 2019, 3, 174},
      {"M4aAlacAtoms", "alac.m4a", "alac", kUnicodeText, mp4("----:com.apple.iTunes:INITIALKEY"),
       AsUtf8, "M4A ALAC", kUnicodeText.Genre, 2019, 3, 174},
      {"WavRiffInfo", "info.wav", "pcm_s16le", WithoutBpmAndKey(kUnicodeText), TagWavInfo, AsUtf8,
       "WAV", kUnicodeText.Genre, 2019, 3, 0},
      {"WavId3Chunk", "id3.wav", "pcm_s16le", kUnicodeText, TagWavId3, AsUtf8, "WAV",
       kUnicodeText.Genre, 2019, 3, 174},
      {"AiffId3Chunk", "a.aiff", "pcm_s16be", kUnicodeText, TagAiff, Utf16Le, "AIFF",
       kUnicodeText.Genre, 2019, 3, 174},
  };
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages;
// without it, it would dump the struct's bytes.
void PrintTo(const Encoding& row, std::ostream* out) { *out << row.Name; }

class TrackTagsEncodingTest : public testing::TestWithParam<Encoding> {};

// Each row works in its own temporary folder, so rows sharing an extension or a codec cannot meet
// each other's files.
TEST_P(TrackTagsEncodingTest, EveryFieldIsReadBackExactly) {
  const Encoding& row = GetParam();
  const test::TempDir dir;
  const std::string path = dir.File(row.FileName);
  test::MakeAudio(path, row.Codec);
  row.Tag(path, row.Text);
  const std::vector<std::uint8_t> raw = test::ReadBytes(path);
  // Checked on the raw bytes before reading. TagLib may choose another encoding than the one
  // requested when a text does not fit it; the reading could then still succeed, and the row would
  // pass without testing its encoding.
  ASSERT_TRUE(HoldsBytes(std::string(raw.begin(), raw.end()), row.Encoded(row.Text.Title)))
      << "the fixture does not hold its title in the encoding under test";

  const TrackTagsReading reading = ReadTrackTags(path);
  // Stops here on failure, because the next line dereferences Tags.
  ASSERT_TRUE(reading.Tags) << reading.Failure;
  const TrackTags& tags = *reading.Tags;
  EXPECT_EQ(tags.Artist, row.Text.Artist);
  EXPECT_EQ(tags.Title, row.Text.Title);
  EXPECT_EQ(tags.Album, row.Text.Album);
  // Compared with the row's genre, not the written text, since "(17)" is read as "Rock".
  EXPECT_EQ(tags.Genre, row.Genre);
  EXPECT_EQ(tags.Comment, row.Text.Comment);
  EXPECT_EQ(tags.Year, row.Year);
  EXPECT_EQ(tags.TrackNumber, row.TrackNumber);
  EXPECT_DOUBLE_EQ(tags.Bpm, row.Bpm);
  EXPECT_EQ(tags.InitialKey, row.Text.Key);
  // Checks that the key is derived from the tag's text by ParseKeyText; whether that parsing is
  // right is not tested here.
  EXPECT_EQ(tags.Key, ParseKeyText(row.Text.Key));
  EXPECT_EQ(tags.Format, row.Format);
  // Accepts 940 to 1060 ms: lossy encoders work in whole frames and may add padding to the second
  // of audio.
  EXPECT_NEAR(static_cast<double>(tags.DurationMs), 1000, 60);
}

// The last argument makes the row's name the end of the test's name. GoogleTest accepts only
// letters, digits and underscores there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Encodings, TrackTagsEncodingTest, testing::ValuesIn(Encodings()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Files tagged by another writer than TagLib: ffmpeg, which puts the comment of a Vorbis
// comment in DESCRIPTION and an ID3 tag's key in TKEY and again in TXXX:INITIALKEY.
struct FfmpegWritten {
  const char* Name;
  const char* FileName;
  const char* Codec;
  // Extra ffmpeg options placed ahead of the metadata, such as the ID3 version; empty where the
  // muxer's defaults serve.
  const char* Muxer;
  std::string Format;
  // Its writer carries no BPM or key in this kind of file.
  bool WithoutBpmAndKey;
};

void PrintTo(const FfmpegWritten& row, std::ostream* out) { *out << row.Name; }

class TrackTagsFfmpegTest : public testing::TestWithParam<FfmpegWritten> {};

// The same texts as kUnicodeText except for the date, which is a bare year.
const Written kFfmpegText{"Björk & Ólafur Arnalds",
                          "Ελληνικά — 東京の夜",
                          "Émoção “Ao Vivo”",
                          "Música Eletrônica",
                          "Ça va ✓",
                          "2019",
                          "3/12",
                          "174.00",
                          "F#m"};

TEST_P(TrackTagsFfmpegTest, EveryFieldItWritesIsReadBackExactly) {
  const FfmpegWritten& row = GetParam();
  const Written& text = kFfmpegText;
  const test::TempDir dir;
  const std::string path = dir.File(row.FileName);
  // The leading space separates one option from the next. The single quotes keep a value with
  // spaces or "&" in one piece, so no value may itself contain a single quote.
  const auto metadata = [](const char* key, const std::string& value) {
    return std::string(" -metadata '") + key + "=" + value + "'";
  };
  // BPM and key are passed under their ID3 frame names and again under their Vorbis comment names,
  // so one set of options serves all the rows.
  test::MakeAudio(path, row.Codec,
                  std::string(row.Muxer) + metadata("artist", text.Artist) +
                      metadata("title", text.Title) + metadata("album", text.Album) +
                      metadata("genre", text.Genre) + metadata("comment", text.Comment) +
                      metadata("date", text.Date) + metadata("track", text.Track) +
                      metadata("TBPM", text.Bpm) + metadata("TKEY", text.Key) +
                      metadata("BPM", text.Bpm) + metadata("INITIALKEY", text.Key));

  const TrackTagsReading reading = ReadTrackTags(path);
  ASSERT_TRUE(reading.Tags) << reading.Failure;
  const TrackTags& tags = *reading.Tags;
  EXPECT_EQ(tags.Artist, text.Artist);
  EXPECT_EQ(tags.Title, text.Title);
  EXPECT_EQ(tags.Album, text.Album);
  EXPECT_EQ(tags.Genre, text.Genre);
  EXPECT_EQ(tags.Comment, text.Comment);
  // This year and the track and BPM below are the numbers in kFfmpegText; a change there must be
  // made here too.
  EXPECT_EQ(tags.Year, 2019);
  EXPECT_EQ(tags.TrackNumber, 3);
  EXPECT_DOUBLE_EQ(tags.Bpm, row.WithoutBpmAndKey ? 0 : 174);
  EXPECT_EQ(tags.InitialKey, row.WithoutBpmAndKey ? "" : text.Key);
  EXPECT_EQ(tags.Format, row.Format);
}

// The first two rows differ only in the ID3 version they ask for. The AIFF row has to request an
// ID3 tag, which ffmpeg's AIFF muxer does not write by default. Rows ending in true expect BPM 0
// and an empty key.
INSTANTIATE_TEST_SUITE_P(
    Writers, TrackTagsFfmpegTest,
    testing::Values(
        FfmpegWritten{"Id3v23", "v23.mp3", "libmp3lame", "-id3v2_version 3", "MP3", false},
        FfmpegWritten{"Id3v24", "v24.mp3", "libmp3lame", "-id3v2_version 4", "MP3", false},
        FfmpegWritten{"Flac", "a.flac", "flac", "", "FLAC", false},
        FfmpegWritten{"OggVorbis", "a.ogg", "libvorbis", "", "Ogg Vorbis", false},
        FfmpegWritten{"Opus", "a.opus", "libopus", "", "Opus", false},
        FfmpegWritten{"M4aAac", "aac.m4a", "aac", "", "M4A AAC", true},
        FfmpegWritten{"M4aAlac", "alac.m4a", "alac", "", "M4A ALAC", true},
        FfmpegWritten{"WavRiffInfo", "a.wav", "pcm_s16le", "", "WAV", true},
        FfmpegWritten{"AiffId3", "a.aiff", "pcm_s16be", "-write_id3v2 1", "AIFF", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace turnova
