// Deck monitors: each deck's 50 ms tick draws its times, position, frequency and level meter
// and scans the sound at the play cursor into the two waveform graphs; the paint handlers draw
// those graphs.

#include <QPainter>
#include <charconv>
#include <cstdlib>

#include "common/time_text.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"
#include "ui/sound_scan.h"

namespace turnova {

namespace {

constexpr std::size_t kColumns = std::tuple_size_v<DeckGraph>;
const QColor kGraphColor(0, 255, 255);

// Changes a display's caption only when it differs, so a tick allocates nothing in between.
void showText(Label& label, const char* text) {
  if (label.text() != QLatin1String(text)) label.setText(QString::fromLatin1(text));
}

void showTime(Label& label, std::int64_t ms) { showText(label, time_text(ms).c_str()); }

}  // namespace

void Tform_mixer::Timer1Timer(QObject*) { tickDeck(*deckA_); }
void Tform_mixer::Timer2Timer(QObject*) { tickDeck(*deckB_); }

void Tform_mixer::tickDeck(DeckRecord& deck) {
  autoMixTrigger(deck);
  if (deck.channel == nullptr || !deck.channel->Playing()) return;
  TDSMixerChannel& channel = *deck.channel;

  const int level = scan_sound(channel, channel.PlayCursor(), deck.timer.Interval(), deck.graph);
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
  showDeckTempo(deck, false);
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
