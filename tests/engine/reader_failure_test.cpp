/*
 * Checks how the audio reader fails: which files it refuses, what message it raises, and which
 * damage it survives. Failures are reported as one 32-bit code, which DShowCheck turns into a
 * message of the code in hexadecimal, a carriage return and a text. Errors of the system,
 * libsndfile and FFmpeg are folded into ranges of that code, so the tests at the end check the
 * code, its text and the conversion of FFmpeg's errors apart from any file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
extern "C" {
#include <libavutil/error.h>
}

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audioio.h"
#include "engine/dshow_check.h"
#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/support/message_of.h"

namespace turnova {
namespace {

using test::MessageOf;

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// `size` must not exceed the number of bytes given.
std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

// 4000 bytes are 1000 frames of 16-bit stereo, and the header states the same size. The cases
// below damage one thing in this file, so a refusal can be put down to that change.
std::vector<std::uint8_t> ValidWav() {
  const std::vector<std::uint8_t> samples = test::NoiseBytes(4000, 1);
  const std::string header = WaveFileHeader(PcmFormat(44100, 2, 16), 4000);
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), samples.begin(), samples.end());
  return bytes;
}

struct BadFile {
  const char* name;
  std::function<std::vector<std::uint8_t>()> content;
};

class ReaderBadFile : public testing::TestWithParam<BadFile> {};

// A file that cannot be decoded is refused with the reader's message and the library's text.
TEST_P(ReaderBadFile, IsRefusedWithTheReadersMessage) {
  test::TempDir dir;
  const std::string path = dir.File(GetParam().name);
  test::WriteBytes(path, GetParam().content());
  EXPECT_THAT(MessageOf([&] { TAudioFileReader reader(path); }),
              testing::MatchesRegex("DirectShow call failed: [0-9A-F]+\r.+"));
}

// Empty files and plain text come under both extensions, because the name can decide which decoder
// is tried when the content does not. The WAV cut at 30 bytes ends inside its format fields, which
// start at byte 20 and take at least 16 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderBadFile,
    testing::Values(BadFile{"empty.wav", [] { return std::vector<std::uint8_t>{}; }},
                    BadFile{"empty.mp3", [] { return std::vector<std::uint8_t>{}; }},
                    BadFile{"notes.wav", [] { return Text("Just some notes, no sound.\n"); }},
                    BadFile{"notes.mp3", [] { return Text("Just some notes, no sound.\n"); }},
                    BadFile{"noise.wav", [] { return test::NoiseBytes(20000, 9); }},
                    BadFile{"header_cut.wav", [] { return Head(ValidWav(), 30); }},
                    BadFile{"header_cut.mp3",
                            [] {
                              return Head(test::ReadBytes(test::FixturePath("tone_44k_stereo.mp3")),
                                          20);
                            }},
                    BadFile{"no_channels.wav",
                            [] {
                              std::vector<std::uint8_t> bytes = ValidWav();
                              bytes[22] = bytes[23] = 0;  // the format's channel count
                              return bytes;
                            }},
                    BadFile{"unknown_encoding.wav",
                            [] {
                              // The tag is stored low byte first, so these two bytes read as
                              // 0x1234.
                              std::vector<std::uint8_t> bytes = ValidWav();
                              bytes[20] = 0x34;  // the format tag
                              bytes[21] = 0x12;
                              return bytes;
                            }}),
    [](const auto& info) {
      // Dots are not allowed in test names, so "empty.wav" becomes "empty_wav".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// A pipe or a device would block or never end: only regular files are read.
TEST(ReaderFailure, PipesAndDevicesAreRefused) {
  test::TempDir dir;
  const std::string pipe = dir.File("stream.mp3");
  // Nobody opens the pipe for writing, so a plain open for reading would wait forever. The refusal
  // therefore has to come before such an open.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    EXPECT_EQ(MessageOf([&] { TAudioFileReader reader(path); }),
              "DirectShow call failed: 80070057\rOne of the parameters is invalid.")
        << path;
  }
}

TEST(ReaderFailure, MissingFileAndDirectoryGiveTheSystemsText) {
  test::TempDir dir;
  // System errors are 0x80041000 plus errno: ENOENT is 2 and gives 80041002, while EISDIR is 21,
  // hexadecimal 15, and gives 80041015.
  EXPECT_EQ(MessageOf([&] { TAudioFileReader reader(dir.File("missing.mp3")); }),
            "DirectShow call failed: 80041002\rNo such file or directory");
  EXPECT_EQ(MessageOf([&] { TAudioFileReader reader(dir.path()); }),
            "DirectShow call failed: 80041015\rIs a directory");
  // A directory with an audio extension must get the same answer as any other directory, whatever
  // its name suggests.
  std::filesystem::create_directory(dir.File("album.mp3"));
  EXPECT_EQ(MessageOf([&] { TAudioFileReader reader(dir.File("album.mp3")); }),
            "DirectShow call failed: 80041015\rIs a directory");
}

// A damaged stretch in the middle of an MP3, longer than libmpg123 searches by default, is
// skipped: decoding goes on after it in whole frames of the stream's format.
TEST(ReaderFailure, DamageInsideAnMp3IsSkipped) {
  test::TempDir dir;
  std::vector<std::uint8_t> bytes = test::ReadBytes(test::FixturePath("tone_44k_stereo.mp3"));
  const std::vector<std::uint8_t> noise = test::NoiseBytes(3000, 5);
  // The noise overwrites bytes 4000 to 6999 instead of being inserted, so the file keeps its size
  // and the fixture must hold at least 7000 bytes.
  std::copy(noise.begin(), noise.end(), bytes.begin() + 4000);
  const std::string path = dir.File("damaged.mp3");
  test::WriteBytes(path, bytes);

  TAudioFileReader reader(path);
  const std::size_t decoded = test::ReadToEnd(reader, 4608).size();
  EXPECT_EQ(decoded % 4, 0u);
  // The damage starts in the 10th of 30 frames; most of what follows is heard.
  EXPECT_GT(decoded / 4, 20u * 1152);
  // Skipped frames may shorten what is decoded, but it must not run past the length the reader
  // stated.
  EXPECT_LE(test::MediaTime(static_cast<std::int64_t>(decoded / 4), 44100), reader.MediaDuration());
}

TEST(DShowCheck, ZeroPasses) { EXPECT_NO_THROW(DShowCheck(0)); }

// The code is printed in capital hexadecimal without leading zeros, so 0x40003 appears as 40003.
// Codes without the high bit raise as well; zero is the one that passes. A place beyond the end of
// a family's list, such as 0x80044FFF, and a code of no family, such as 0x80049999, both get the
// fallback text.
TEST(DShowCheck, MessageCarriesTheCodeAndTheText) {
  struct Case {
    std::uint32_t code;
    const char* message;
  };
  for (const Case& c : {
           Case{0x80040154,
                "DirectShow call failed: 80040154\rA specified class is not registered in the "
                "registration database."},
           Case{0x40003,
                "DirectShow call failed: 40003\rReached the end of the stream; the sample "
                "wasn't updated."},
           Case{0x8004040A,
                "DirectShow call failed: 8004040A\rThe IMultiMediaStream object is not in "
                "running state."},
           Case{0x80043001, "DirectShow call failed: 80043001\rFormat not recognised."},
           Case{0x80041002, "DirectShow call failed: 80041002\rNo such file or directory"},
           Case{0x80044001,
                "DirectShow call failed: 80044001\rInvalid data found when processing input"},
           Case{0x80044FFF, "DirectShow call failed: 80044FFF\rUnrecognized error value."},
           Case{0x80049999, "DirectShow call failed: 80049999\rUnrecognized error value."},
           Case{0x1, "DirectShow call failed: 1\rUnrecognized error value."},
       }) {
    EXPECT_EQ(MessageOf([&] { DShowCheck(c.code); }), c.message);
  }
}

// FFmpeg's errno codes give the system's text, its own the place in the reader's list of them.
TEST(DShowCheck, FfmpegCodesFindTheirFamily) {
  // AVERROR(ENOENT) is the negated errno, -2, and lands in the same range as a system error:
  // 0x80041000 + 2. FFmpeg's own codes are too large for that and become a place in a list,
  // starting from 0x80044000.
  EXPECT_EQ(FfmpegResult(AVERROR(ENOENT)), 0x80041002u);
  EXPECT_EQ(FfmpegResult(AVERROR_INVALIDDATA), 0x80044001u);
  // This goes both ways: the FFmpeg code becomes place 4, and place 4 must lead back to FFmpeg's
  // text for the same error.
  EXPECT_EQ(MessageOf([] { RaiseReaderFailure(FfmpegResult(AVERROR_DECODER_NOT_FOUND)); }),
            "DirectShow call failed: 80044004\rDecoder not found");
  // On Linux EAGAIN is 11, so this is -74576, neither an errno nor an FFmpeg code. Such values
  // share place 0, whose text is FFmpeg's general one.
  EXPECT_EQ(FfmpegResult(AVERROR(EAGAIN) - 0x12345), 0x80044000u);
  EXPECT_EQ(MessageOf([] { DShowCheck(0x80044000); }),
            "DirectShow call failed: 80044000\rUnknown error occurred");
}

}  // namespace
}  // namespace turnova
