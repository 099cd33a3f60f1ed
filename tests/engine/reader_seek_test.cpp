/*
 * Checks how the reader keeps its position: Read moves it on by whole frames, Seek sets it, and
 * the sample start and end describe the last block that was delivered. The first group of tests
 * runs on a WAV of known noise, so each block can be compared with the exact slice of frames it
 * should hold. The second group seeks in MP3 fixtures and compares the result with a full decode
 * made earlier by the same reader. Expected times are worked out from frame numbers with
 * MediaTime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/audioio.h"
#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

using test::MediaTime;

// 16-bit stereo 44100 Hz: 4 bytes a frame.
constexpr std::int64_t kWavFrames = 10000;

// Each test gets a new object of this class, and with it a new directory and file. The samples
// stay in memory as the reference for what the reader returns.
class ReaderRules : public testing::Test {
 protected:
  ReaderRules() {
    samples_ = test::NoiseBytes(kWavFrames * 4, 3);
    WriteWaveFile(path_, PcmFormat(44100, 2, 16), samples_.data(), samples_.size());
  }

  // The three times a Read may change, compared as one value so that a test can show that a call
  // left all of them alone.
  struct Fields {
    std::int64_t current, start, end;
    bool operator==(const Fields&) const = default;
  };
  static Fields FieldsOf(const TAudioFileReader& reader) {
    return {reader.CurrentTime(), reader.SampleStart(), reader.SampleEnd()};
  }
  // Gives the reference bytes of a run of frames: Bytes(1000, 1000) is bytes 4000 to 7999. The run
  // must end within kWavFrames.
  std::vector<std::uint8_t> Bytes(std::int64_t firstFrame, std::int64_t frames) const {
    return {samples_.begin() + firstFrame * 4, samples_.begin() + (firstFrame + frames) * 4};
  }

  // The order of these members matters: path_ is initialised from dir_, so dir_ must be declared
  // first. The constructor body writes the file once all three exist.
  test::TempDir dir_;
  std::string path_ = dir_.File("noise.wav");
  std::vector<std::uint8_t> samples_;
};

TEST_F(ReaderRules, FreshReaderStandsAtZeroWithTheWholeWindow) {
  TAudioFileReader reader(path_);
  EXPECT_EQ(FieldsOf(reader), (Fields{0, 0, 0}));
  EXPECT_EQ(reader.WindowStart(), 0);
  // The window of a fresh reader has a fixed length that does not follow the duration of the file.
  EXPECT_EQ(reader.WindowLength(), 1'000'000'000'000'000);
  EXPECT_EQ(reader.MediaDuration(), MediaTime(kWavFrames, 44100));
}

TEST_F(ReaderRules, BlocksFollowOneAnotherWithTheirMediaTimes) {
  TAudioFileReader reader(path_);
  std::vector<std::uint8_t> block(4000);
  ASSERT_EQ(reader.Read(block.data(), 4000), 4000u);
  EXPECT_EQ(block, Bytes(0, 1000));
  // The current time and the end of the block coincide after a Read; the start is where the
  // position was before it.
  EXPECT_EQ(FieldsOf(reader), (Fields{MediaTime(1000, 44100), 0, MediaTime(1000, 44100)}));

  // The same memory and size again: the next block, not the same one.
  ASSERT_EQ(reader.Read(block.data(), 4000), 4000u);
  EXPECT_EQ(block, Bytes(1000, 1000));
  EXPECT_EQ(FieldsOf(reader),
            (Fields{MediaTime(2000, 44100), MediaTime(1000, 44100), MediaTime(2000, 44100)}));
}

TEST_F(ReaderRules, ReadsWholeFramesOnly) {
  TAudioFileReader reader(path_);
  std::vector<std::uint8_t> block(4003);
  // 4003 bytes hold 1000 whole frames, and the 3 left over are not filled. A buffer of 3 bytes
  // holds no frame, so that Read returns 0 in the middle of the stream and the position stays at
  // frame 1000.
  EXPECT_EQ(reader.Read(block.data(), 4003), 4000u);
  EXPECT_EQ(reader.Read(block.data(), 3), 0u);
  EXPECT_EQ(reader.CurrentTime(), MediaTime(1000, 44100));
  EXPECT_EQ(reader.Read(block.data(), 4), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 4), Bytes(1000, 1));
}

TEST_F(ReaderRules, SizeZeroReadsNothingAndChangesNothing) {
  TAudioFileReader reader(path_);
  std::vector<std::uint8_t> block(400);
  reader.Read(block.data(), 400);
  const Fields before = FieldsOf(reader);
  EXPECT_EQ(reader.Read(block.data(), 0), 0u);
  // Null memory is accepted when the size is 0; with a size of 400 it is a failure, as the next
  // test shows.
  EXPECT_EQ(reader.Read(nullptr, 0), 0u);
  EXPECT_EQ(FieldsOf(reader), before);
}

TEST_F(ReaderRules, NullMemoryFailsAndChangesNothing) {
  TAudioFileReader reader(path_);
  std::vector<std::uint8_t> block(400);
  reader.Read(block.data(), 400);
  const Fields before = FieldsOf(reader);
  try {
    reader.Read(nullptr, 400);
    FAIL() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "DirectShow call failed: 80004003\rThis method tried to access an invalid "
                 "pointer.");
  }
  EXPECT_EQ(FieldsOf(reader), before);
  // The failed call must not have used up any frames: the next block begins at frame 100, right
  // after the first one.
  EXPECT_EQ(reader.Read(block.data(), 400), 400u);
  EXPECT_EQ(block, Bytes(100, 100));
}

TEST_F(ReaderRules, EndOfStreamReadsZeroAndKeepsTheLastBlock) {
  TAudioFileReader reader(path_);
  std::vector<std::uint8_t> block(4 * 3000);
  // Three blocks of 3000 frames leave 1000 of the 10000, so the fourth Read yields 4000 bytes and
  // its block runs from frame 9000 to 10000.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(reader.Read(block.data(), 12000), 12000u);
  // The last block is shorter than asked: the stream ends inside it.
  ASSERT_EQ(reader.Read(block.data(), 12000), 4000u);
  const Fields atEnd{MediaTime(kWavFrames, 44100), MediaTime(9000, 44100),
                     MediaTime(kWavFrames, 44100)};
  EXPECT_EQ(FieldsOf(reader), atEnd);
  EXPECT_EQ(reader.Read(block.data(), 12000), 0u);
  // Asking again at the end must give the same answer and leave the times of the last block in
  // place.
  EXPECT_EQ(reader.Read(block.data(), 12000), 0u);
  EXPECT_EQ(FieldsOf(reader), atEnd);

  // A seek back makes the stream readable again.
  reader.Seek(0);
  EXPECT_EQ(reader.Read(block.data(), 400), 400u);
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 400), Bytes(0, 100));
}

TEST_F(ReaderRules, SeekClampsToTheStream) {
  TAudioFileReader reader(path_);
  std::vector<std::uint8_t> block(400);
  reader.Read(block.data(), 400);

  reader.Seek(-12345);
  EXPECT_EQ(reader.CurrentTime(), 0);
  EXPECT_EQ(reader.Read(block.data(), 400), 400u);
  EXPECT_EQ(block, Bytes(0, 100));

  // Taken before the seek, because neither the seek nor the empty Read after it may alter the
  // start and end of the last delivered block.
  const Fields lastBlock = FieldsOf(reader);
  reader.Seek(reader.MediaDuration() + 10'000'000);
  EXPECT_EQ(reader.CurrentTime(), reader.MediaDuration());
  EXPECT_EQ(reader.Read(block.data(), 400), 0u);
  EXPECT_EQ(reader.SampleStart(), lastBlock.start);
  EXPECT_EQ(reader.SampleEnd(), lastBlock.end);
}

// A time between two frames starts at the first frame at or after it.
TEST_F(ReaderRules, SeekBetweenFramesStartsAtTheNextFrame) {
  TAudioFileReader reader(path_);
  // One unit past the time of frame 5000, so that frame already lies before the target and 5001 is
  // the first to be read.
  const std::int64_t target = MediaTime(5000, 44100) + 1;
  reader.Seek(target);
  // The seek keeps the exact time it was given. Only the following Read brings in the time of a
  // real frame, as the sample start below shows.
  EXPECT_EQ(reader.CurrentTime(), target);
  std::vector<std::uint8_t> block(400);
  ASSERT_EQ(reader.Read(block.data(), 400), 400u);
  EXPECT_EQ(block, Bytes(5001, 100));
  EXPECT_EQ(reader.SampleStart(), MediaTime(5001, 44100));
}

// The frame to seek to, counted in sample frames. In the tagged stereo file 33074 is the last one,
// so just a single frame may follow.
struct SeekCase {
  const char* fixture;
  std::int64_t frame;
};

class ReaderSeek : public testing::TestWithParam<SeekCase> {};

// Copies the bytes into 16-bit values rather than casting the pointer, which keeps alignment and
// aliasing rules intact. An odd last byte would be dropped.
std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// After a seek the reader yields the samples a full decode has from that frame on, to the
// last one. libmpg123's synthesis filter may round the lowest bit differently after a seek, so
// samples may differ by 1; one frame off would differ by thousands on these tones.
TEST_P(ReaderSeek, LandsOnTheSamplesOfAFullDecode) {
  const SeekCase& c = GetParam();
  TAudioFileReader reader(test::FixturePath(c.fixture));
  const std::uint32_t rate = reader.Format().nSamplesPerSec;
  const std::size_t blockAlign = reader.Format().nBlockAlign;
  // This leaves the reader at the end of the stream, so the seek below also has to make it
  // readable again.
  const std::vector<std::int16_t> full = Samples(test::ReadToEnd(reader, 4608));

  reader.Seek(MediaTime(c.frame, rate));
  const std::vector<std::int16_t> rest = Samples(test::ReadToEnd(reader, 4608));
  // Converts frames to an index of single 16-bit samples: frame 12345 in stereo is 12345 * 4 / 2 =
  // 24690, while in mono the index equals the frame.
  const std::size_t offset = c.frame * blockAlign / 2;
  // Has to hold before the loop, which would otherwise index past the end of the full decode.
  ASSERT_EQ(rest.size() + offset, full.size());
  int largest = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // The subtraction is done in int, so even samples at opposite ends of the 16-bit range cannot
    // overflow.
    largest = std::max(largest, std::abs(rest[i] - full[offset + i]));
  }
  EXPECT_LE(largest, 1);
}

INSTANTIATE_TEST_SUITE_P(Mp3, ReaderSeek,
                         testing::Values(SeekCase{"tone_44k_stereo.mp3", 1},
                                         SeekCase{"tone_44k_stereo.mp3", 12345},
                                         SeekCase{"tone_44k_stereo.mp3", 33074},
                                         SeekCase{"tone_44k_stereo_notag.mp3", 20000},
                                         SeekCase{"tone_22k_mono_id3.mp3", 577},
                                         SeekCase{"tone_22k_mono_id3.mp3", 17000}));

}  // namespace
}  // namespace turnova
