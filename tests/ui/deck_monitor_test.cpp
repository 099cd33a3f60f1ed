// The deck monitors: the 50 ms tick's times, position, frequency and level meter, the graph
// columns scanned at the play cursor, and the graph boxes' paint handlers.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

using Column = std::array<std::uint8_t, 4>;

class DeckMonitor : public DeckTest, public testing::WithParamInterface<char> {
 protected:
  // Loads and plays `path` on the deck; right after Play the cursor stands at the buffer's start,
  // which holds the file's first 3 seconds.
  const DeckRecord& playing(const std::string& path) {
    addAndLoad(GetParam(), path);
    play(GetParam());
    return deck(GetParam());
  }

  // What one of the deck's graph boxes draws over black: the rows drawn in each column.
  std::vector<std::vector<int>> painted(PaintBox* box) {
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    {
      QPainter canvas(&image);
      box->OnPaint(box, canvas);
    }
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(image.width()));
    for (int x = 0; x < image.width(); ++x) {
      for (int y = 0; y < image.height(); ++y) {
        const QRgb pixel = image.pixel(x, y);
        if (pixel == qRgb(0, 0, 0)) continue;
        EXPECT_EQ(pixel, qRgb(0, 255, 255)) << x << "," << y;
        rows[static_cast<std::size_t>(x)].push_back(y);
      }
    }
    return rows;
  }
};

INSTANTIATE_TEST_SUITE_P(Decks, DeckMonitor, testing::Values('A', 'B'),
                         [](const auto& info) { return std::string(1, info.param); });

// 16-bit little-endian sample bytes: a low byte that must never be read, then the high byte.
void putSample(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint8_t high) {
  bytes[at] = 0xFF;
  bytes[at + 1] = high;
}

// 44100 Hz, 16-bit stereo: 20 frames a column; slot 0 reads byte offsets 3, 7, 11, ... (the
// right channel's high bytes), slot 1 offsets 1, 5, 9, ... (the left channel's).
TEST_P(DeckMonitor, StereoColumnsHoldTheRightThenTheLeftChannelsExtremes) {
  const std::size_t frames = 44100 * 4;
  std::vector<std::uint8_t> bytes(frames * 4);
  for (std::size_t i = 0; i < frames; ++i) {
    putSample(bytes, 4 * i, static_cast<std::uint8_t>(i / 20 % 110));  // left: the column
    putSample(bytes, 4 * i + 2, static_cast<std::uint8_t>(i % 20));    // right: 0 to 19
  }
  const DeckRecord& d = playing(wav("stereo.wav", 44100, 2, 16, bytes));
  ASSERT_EQ(d.channel->PlayCursor(), 0u);
  tick(GetParam());
  for (std::uint8_t j = 0; j < 110; ++j) {
    SCOPED_TRACE(int{j});
    EXPECT_EQ(d.graph[j], (Column{128 + 19, 128, static_cast<std::uint8_t>(128 + j),
                                  static_cast<std::uint8_t>(128 + j)}));
  }
  // From the left channel, the last slot scanned: a high of 237, sqrt(109 / 128) * 100.
  EXPECT_EQ(d.levelMeter->Position(), 92);
}

TEST_P(DeckMonitor, MonoFillsTheFirstPairOnlyAndTheRightBoxStaysEmpty) {
  const std::size_t frames = 22050 * 4;
  std::vector<std::uint8_t> bytes(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    putSample(bytes, 2 * i, static_cast<std::uint8_t>(i / 10 % 110));  // 10 frames a column
  }
  const DeckRecord& d = playing(wav("mono.wav", 22050, 1, 16, bytes));
  tick(GetParam());
  for (std::uint8_t j = 0; j < 110; ++j) {
    const auto value = static_cast<std::uint8_t>(128 + j);
    EXPECT_EQ(d.graph[j], (Column{value, value, 128, 128})) << int{j};
  }
  EXPECT_EQ(d.levelMeter->Position(), 92);
  for (const auto& rows : painted(d.graphRight)) EXPECT_TRUE(rows.empty());
}

TEST_P(DeckMonitor, EightBitSamplesAreTakenWithoutBias) {
  const std::size_t frames = 8000 * 4;
  std::vector<std::uint8_t> bytes(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(i / 3 % 110);  // left: 3 frames a column
    bytes[2 * i + 1] = 200;                                 // right
  }
  const DeckRecord& d = playing(wav("eight.wav", 8000, 2, 8, bytes));
  tick(GetParam());
  for (std::uint8_t j = 0; j < 110; ++j) {
    EXPECT_EQ(d.graph[j], (Column{200, 200, j, j})) << int{j};
  }
  // The left channel reaches 0: full scale.
  EXPECT_EQ(d.levelMeter->Position(), 100);
  EXPECT_EQ(d.frequencyLabel->text(), "8000");
}

// Near the end of the buffer the scan goes on at its start, which the refill has filled with
// what follows in the file.
TEST_P(DeckMonitor, TheScanWrapsRoundTheEndOfTheStagingMemory) {
  const std::size_t bufferFrames = 44100 * 3;
  const std::size_t frames = 44100 * 5;
  std::vector<std::uint8_t> bytes(frames * 4);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t high = i < bufferFrames ? 10 : 50;
    putSample(bytes, 4 * i, high);
    putSample(bytes, 4 * i + 2, high);
  }
  const DeckRecord& d = playing(wav("wrap.wav", 44100, 2, 16, bytes));
  scheduler.advance(2990);
  const std::size_t cursorFrame = d.channel->PlayCursor() / 4;
  ASSERT_LT(cursorFrame, bufferFrames);
  const std::size_t before = bufferFrames - cursorFrame;
  ASSERT_GT(before, 20u);
  ASSERT_LT(before, 2000u);
  tick(GetParam());
  for (std::size_t j = 0; j < 110; ++j) {
    SCOPED_TRACE(j);
    const std::size_t first = 20 * j;
    const std::size_t last = first + 19;
    const std::uint8_t high = last < before ? 138 : 178;
    const std::uint8_t low = first < before ? 138 : 178;
    EXPECT_EQ(d.graph[j], (Column{high, low, high, low}));
  }
}

TEST_P(DeckMonitor, SilenceDrawsNothingAndTheMeterStaysAtZero) {
  const DeckRecord& d =
      playing(wav("silence.wav", 44100, 2, 16, std::vector<std::uint8_t>(44100 * 4 * 2)));
  scheduler.advance(500);
  for (const auto& column : d.graph) EXPECT_EQ(column, (Column{128, 128, 128, 128}));
  EXPECT_EQ(d.levelMeter->Position(), 0);
  for (PaintBox* box : {d.graphLeft, d.graphRight}) {
    for (const auto& rows : painted(box)) EXPECT_TRUE(rows.empty());
  }
}

TEST_P(DeckMonitor, PaintDrawsEachColumnFromItsHighToItsLowLeavingOutTheEndPoint) {
  const DeckRecord& d = deck(GetParam());
  d.graph.fill(Column{128, 128, 128, 128});
  // Rows (255 - value) / 4: the first pair from row 0 to 63; from 13 to 38; both in row 31
  // (nothing); from 30 to 31. The second pair: both in row 31, both in row 0, from 0 to 1.
  d.graph[0] = {255, 0, 128, 128};
  d.graph[1] = {200, 100, 131, 128};
  d.graph[2] = {131, 128, 255, 252};
  d.graph[3] = {132, 128, 255, 251};
  d.graph[105] = {255, 0, 255, 0};  // outside the box
  const int height = d.graphLeft->height();
  std::vector<int> full;
  for (int y = 0; y < std::min(63, height); ++y) full.push_back(y);
  std::vector<int> middle;
  for (int y = 13; y < 38; ++y) middle.push_back(y);

  const auto left = painted(d.graphLeft);
  ASSERT_EQ(left.size(), 101u);
  EXPECT_EQ(left[0], full);
  EXPECT_EQ(left[1], middle);
  EXPECT_TRUE(left[2].empty());
  EXPECT_EQ(left[3], (std::vector<int>{30}));
  for (std::size_t x = 4; x < left.size(); ++x) EXPECT_TRUE(left[x].empty()) << x;

  const auto right = painted(d.graphRight);
  EXPECT_TRUE(right[0].empty());
  EXPECT_TRUE(right[1].empty());
  EXPECT_TRUE(right[2].empty());
  EXPECT_EQ(right[3], (std::vector<int>{0}));
}

TEST_P(DeckMonitor, TheTickShowsTimesPositionAndFrequencyAndNeverSeeks) {
  // 200 s of a half-scale 8-bit sine.
  std::vector<std::uint8_t> sine(8000 * 200);
  for (std::size_t i = 0; i < sine.size(); ++i) {
    sine[i] = static_cast<std::uint8_t>(128 + 64 * std::sin(2 * M_PI * 440 * i / 8000.0));
  }
  const DeckRecord& d = playing(wav("song.wav", 8000, 1, 8, sine));
  scheduler.advance(70000);
  // 70 s as the display reads it (a day of 1,445,000 ms): 01:09.
  EXPECT_EQ(d.time->text(), "01:09");
  EXPECT_EQ(d.total->text(), "03:19");
  EXPECT_EQ(d.frequencyLabel->text(), "8000");
  EXPECT_NEAR(d.position->Position(), 70000, 60);
  EXPECT_EQ(d.positionBar->Max(), 200000);
  EXPECT_NEAR(d.positionBar->Position(), 70000, 60);
  EXPECT_GT(d.levelMeter->Position(), 60);
  // The slider the tick moved did not seek: the channel played on.
  EXPECT_TRUE(d.channel->Playing());
  EXPECT_EQ(buttons(d), "-pSF");

  fire(d.time->OnClick, d.time);
  scheduler.advance(50);
  // 130 s remain: 02:09.
  EXPECT_EQ(d.time->text(), "02:09");
  EXPECT_TRUE(platform.errors.empty());
}

// A 30-minute track (1,800,000 ms) shows 05:53 as its length; its elapsed time wraps round to
// 00:00 at 1,445,000 ms and counts up again.
TEST_P(DeckMonitor, ATrackOfHalfAnHourWrapsTheDisplay) {
  const std::size_t frames = std::size_t{2000} * 1800;
  const DeckRecord& d =
      playing(wav("long.wav", 2000, 1, 8, std::vector<std::uint8_t>(frames, 128)));
  EXPECT_EQ(d.total->text(), "05:53");
  d.position->setValue(1500000);
  scheduler.advance(50);
  EXPECT_EQ(d.time->text(), "00:54");
  fire(d.time->OnClick, d.time);
  scheduler.advance(50);
  // 300 s remain.
  EXPECT_EQ(d.time->text(), "04:58");
  EXPECT_EQ(d.frequencyLabel->text(), "2000");
  EXPECT_TRUE(platform.errors.empty());
}

}  // namespace
}  // namespace turnova
