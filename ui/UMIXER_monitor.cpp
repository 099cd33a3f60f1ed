// Deck monitors: each deck's 50 ms tick draws its times, position, frequency and level meter
// and scans the sound at the play cursor into the two waveform graphs; the paint handlers draw
// those graphs.

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/time_text.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

namespace {

constexpr std::size_t kColumns = std::tuple_size_v<DeckGraph>;
const QColor kGraphColor(0, 255, 255);

// Scans the channel's staging memory from the play cursor into the graph's columns: per column
// the highest and lowest value (offset binary) of the most significant byte of the last sample
// of each frame (slot 0) and, for more than one channel, of the sample before it (slot 1).
// Returns the level meter's position, from the extremes of the last slot scanned.
int scanGraph(const TDSMixerChannel& channel, std::uint32_t cursor, std::uint32_t intervalMs,
              DeckGraph& graph) {
  const WAVEFORMATEX& format = channel.Format();
  const std::uint8_t* staging = channel.Staging();
  const std::uint32_t size = channel.BufferSize();
  if (staging == nullptr || size == 0 || format.nBlockAlign == 0) return 0;
  const std::uint32_t perColumn =
      std::max<std::uint32_t>(format.nSamplesPerSec * intervalMs / 1000 / kColumns, 1);
  const int slotCount = format.nChannels > 1 ? 2 : 1;
  const std::uint32_t bytesPerSample = format.wBitsPerSample / 8;
  // The high byte of a 16-bit or wider sample is signed; 8-bit samples are offset binary.
  const unsigned bias = format.wBitsPerSample == 8 ? 0 : 128;
  int overallHigh = 0;
  int overallLow = 255;
  for (int slot = 0; slot < slotCount; ++slot) {
    overallHigh = 0;
    overallLow = 255;
    std::uint32_t p =
        cursor + format.nBlockAlign - 1 - static_cast<std::uint32_t>(slot) * bytesPerSample;
    for (std::size_t column = 0; column < kColumns; ++column) {
      int high = 0;
      int low = 255;
      for (std::uint32_t i = 0; i < perColumn; ++i) {
        if (p >= size) p -= size;  // the buffer is circular
        const int value = static_cast<int>((staging[p] + bias) & 0xFF);
        high = std::max(high, value);
        low = std::min(low, value);
        p += format.nBlockAlign;
      }
      graph[column][2 * slot] = static_cast<std::uint8_t>(high);
      graph[column][2 * slot + 1] = static_cast<std::uint8_t>(low);
      overallHigh = std::max(overallHigh, high);
      overallLow = std::min(overallLow, low);
    }
  }
  const int below = std::abs(overallLow - 128);
  const int above = std::abs(overallHigh - 128);
  const int level = below > above ? below : above;
  return static_cast<int>(std::sqrt(level / 128.0) * 100);
}

// Changes a display's caption only when it differs, so a tick allocates nothing in between.
void showText(Label& label, const char* text) {
  if (label.text() != QLatin1String(text)) label.setText(QString::fromLatin1(text));
}

void showTime(Label& label, std::int64_t ms) { showText(label, time_text(ms).c_str()); }

}  // namespace

void Tform_mixer::Timer1Timer(QObject*) { tickDeck(*deckA_); }
void Tform_mixer::Timer2Timer(QObject*) { tickDeck(*deckB_); }

void Tform_mixer::tickDeck(DeckRecord& deck) {
  // After the user moved the position slider the focus goes back to the list, so the stop
  // handler no longer takes a stop for part of a seek.
  if (deck.position->hasFocus()) deck.list->setFocus();
  autoMixTrigger(deck);
  if (deck.channel == nullptr || !deck.channel->Playing()) return;
  TDSMixerChannel& channel = *deck.channel;

  const int level = scanGraph(channel, channel.PlayCursor(), deck.timer.Interval(), deck.graph);
  deck.graphLeft->update();
  deck.graphRight->update();

  const std::int32_t position = channel.Position();
  const std::int64_t duration = channel.Duration();
  showTime(*deck.time, deck.timeMode == 2 ? duration - position : position);
  showTime(*deck.total, duration);
  deck.position->SetPosition(position);
  char frequency[16];
  const auto written =
      std::to_chars(frequency, frequency + sizeof frequency - 1, channel.Frequency());
  *written.ptr = '\0';
  showText(*deck.frequencyLabel, frequency);
  deck.positionBar->SetMax(static_cast<int>(duration));
  deck.positionBar->SetPosition(position);
  deck.levelMeter->SetPosition(level);
}

void Tform_mixer::paintboxLeftPaint(QObject*, QPainter& Canvas) { paintGraph(*deckA_, 0, Canvas); }
void Tform_mixer::paintboxRightPaint(QObject*, QPainter& Canvas) { paintGraph(*deckA_, 1, Canvas); }
void Tform_mixer::PaintBox1Paint(QObject*, QPainter& Canvas) { paintGraph(*deckB_, 0, Canvas); }
void Tform_mixer::PaintBox2Paint(QObject*, QPainter& Canvas) { paintGraph(*deckB_, 1, Canvas); }

void Tform_mixer::paintGraph(const DeckRecord& deck, int pair, QPainter& canvas) const {
  // One vertical line per column from its high to its low value, 255 at the top and 0 at row
  // 63, its end point left out: a column whose values share a row draws nothing.
  for (std::size_t x = 0; x < kColumns; ++x) {
    const int from = (255 - deck.graph[x][2 * pair]) >> 2;
    const int to = (255 - deck.graph[x][2 * pair + 1]) >> 2;
    if (from == to) continue;
    const int top = from < to ? from : to + 1;
    canvas.fillRect(static_cast<int>(x), top, 1, std::abs(to - from), kGraphColor);
  }
}

}  // namespace turnova
