// The buffered file under the decoders answers reads and seeks as the file itself does, wherever
// they fall against the blocks it buffers.
#include "engine/decoder_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

// Checks a buffered file reader against the known bytes of a temporary file. Each test writes
// noise bytes, opens a DecoderFile on them, then compares what its seeks and reads return with the
// same range of the original vector. One reader serves a whole test, so its position and buffer
// carry over from call to call. The later tests shorten the file, on disk or through CutAt, and
// expect reads and lengths to follow the new end.
constexpr std::size_t kFileSize = 200'000;

struct Step {
  const char* what;
  off_t offset;
  int whence;
  std::size_t size;
  // Where the step reads from.
  off_t expectedPosition;
};

// Runs the steps in order on one reader, so their order matters: a SEEK_CUR step starts where the
// last read stopped. The read of 20 at 65,530 ends at 65,550, so going back 100 must land on
// 65,450.
TEST(DecoderFile, ReadsAndSeeksGiveTheFilesBytes) {
  test::TempDir dir;
  const std::string path = dir.File("bytes");
  const std::vector<std::uint8_t> bytes = test::NoiseBytes(kFileSize, 3);
  test::WriteBytes(path, bytes);
  DecoderFile file(path);

  const Step steps[] = {
      {"the start", 0, SEEK_SET, 10, 0},
      {"on from there", 0, SEEK_CUR, 4, 10},
      {"across a block's end", 65'530, SEEK_SET, 20, 65'530},
      {"back into the block before", -100, SEEK_CUR, 5, 65'450},
      {"more than a block at once", 0, SEEK_CUR, 70'000, 65'455},
      {"a byte behind", -1, SEEK_CUR, 1, 135'454},
      {"up to the end", -10, SEEK_END, 100, 199'990},
      {"past the end", 5, SEEK_END, 10, 200'005},
      {"back from the end", 131'069, SEEK_SET, 6, 131'069},
      {"at the end", 0, SEEK_END, 1, 200'000},
      {"the last byte after the end was met", -1, SEEK_END, 1, 199'999},
      {"nothing", 7, SEEK_SET, 0, 7},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(file.Seek(step.offset, step.whence), step.expectedPosition);
    std::vector<std::uint8_t> data(step.size);
    const ssize_t got = file.Read(data.data(), data.size());
    // A seek past the end is legal and keeps its position, but no bytes exist there. Clamping
    // keeps the expected count at zero and the iterators below inside the vector: 200,005 becomes
    // 200,000, leaving 0 bytes to read.
    const off_t from = std::min<off_t>(step.expectedPosition, kFileSize);
    const auto expected = static_cast<ssize_t>(std::min<off_t>(step.size, kFileSize - from));
    ASSERT_EQ(got, expected);
    data.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(data, std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + from + got));
    // The position moves by the bytes delivered, not those asked for: 100 wanted at 199,990 give
    // 10 and leave it at 200,000.
    EXPECT_EQ(file.Seek(0, SEEK_CUR), step.expectedPosition + got);
  }
  // Reads cut short by the end of the file must not count as failures.
  EXPECT_NO_THROW(file.CheckReads());
}

TEST(DecoderFile, SeekBeforeTheStartFailsAndStaysPut) {
  test::TempDir dir;
  const std::string path = dir.File("bytes");
  test::WriteBytes(path, test::NoiseBytes(100, 4));
  DecoderFile file(path);
  ASSERT_EQ(file.Seek(40, SEEK_SET), 40);
  // With 100 bytes and the position at 40, -101 lands before the start from each origin: at -101,
  // -61 and -1.
  for (const int whence : {SEEK_SET, SEEK_CUR, SEEK_END}) {
    errno = 0;
    EXPECT_EQ(file.Seek(-101, whence), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(file.Seek(0, SEEK_CUR), 40);
  }
  EXPECT_EQ(file.Length(), 100);
}

TEST(DecoderFile, AfterForgettingItsBufferReadsTheFileAsItIsNow) {
  test::TempDir dir;
  const std::string path = dir.File("bytes");
  const std::vector<std::uint8_t> bytes = test::NoiseBytes(1000, 5);
  test::WriteBytes(path, bytes);
  DecoderFile file(path);
  std::vector<std::uint8_t> data(10);
  ASSERT_EQ(file.Read(data.data(), data.size()), 10);
  // Cut short under the reader, as on a disk being tidied while a deck plays.
  std::filesystem::resize_file(path, 5);
  file.ForgetBuffered();
  ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
  ASSERT_EQ(file.Read(data.data(), data.size()), 5);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 5),
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5));
}

// Cut, the file reads as if it ended there, through the buffer or past it, from the end or
// beyond it.
TEST(DecoderFile, ACutFileEndsWhereItWasCut) {
  test::TempDir dir;
  const std::string path = dir.File("bytes");
  const std::vector<std::uint8_t> bytes = test::NoiseBytes(kFileSize, 6);
  test::WriteBytes(path, bytes);
  DecoderFile file(path);
  file.CutAt(150'000);
  EXPECT_EQ(file.Length(), 150'000);
  struct Read {
    off_t from;
    std::size_t size;
    std::size_t expected;
  };
  // The second read asks for 180,000 bytes from 10,000, which the disk could supply, yet must stop
  // at the cut after 140,000.
  for (const Read& read : {Read{149'990, 100, 10}, Read{10'000, 180'000, 140'000},
                           Read{150'000, 10, 0}, Read{160'000, 10, 0}}) {
    SCOPED_TRACE(read.from);
    ASSERT_EQ(file.Seek(read.from, SEEK_SET), read.from);
    std::vector<std::uint8_t> data(read.size);
    ASSERT_EQ(file.Read(data.data(), data.size()), static_cast<ssize_t>(read.expected));
    data.resize(read.expected);
    EXPECT_EQ(data, std::vector<std::uint8_t>(bytes.begin() + read.from,
                                              bytes.begin() + read.from + read.expected));
  }
  // SEEK_END counts from the cut, not from the 200,000 bytes on disk.
  EXPECT_EQ(file.Seek(-10, SEEK_END), 149'990);
  // A file cut short under the reader below the cut ends where it does now.
  std::filesystem::resize_file(path, 100'000);
  file.ForgetBuffered();
  EXPECT_EQ(file.Length(), 100'000);
}

}  // namespace
}  // namespace turnova
