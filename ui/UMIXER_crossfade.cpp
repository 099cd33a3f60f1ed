// The crossfader and the manual mix: the crossfader hands both decks their volumes at once,
// the gauges show them, and the Mix A / Mix B buttons hand the music from one deck to the
// other.

#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

namespace {

constexpr int kMiddle = 10000;
// Where the crossfader's left zone ends; not its middle.
constexpr int kBoundary = 9500;

bool hasNamedChannel(const TDSMixerChannel* channel) {
  return channel != nullptr && !channel->FileName().empty();
}

// Hands a deck its volume when the channel takes it. A value outside -10000..0 leaves the deck as
// it is: written to the channel it would put back the level last read from it, undoing what a
// running fade (Auto Mix's, restarted on every tick) has done since.
void handVolume(TDSMixerChannel& channel, int volume) {
  if (volume >= -10000 && volume <= 0) channel.SetVolume(volume);
}

}  // namespace

void Tform_mixer::connectCrossfadeHandlers() {
  TrackBar18->OnChange = handler(&Tform_mixer::TrackBar18Change);
  FadePadro1->OnClick = handler(&Tform_mixer::FadePadro1Click);
  SpeedButton1->OnClick = handler(&Tform_mixer::SpeedButton1Click);
  SpeedButton2->OnClick = handler(&Tform_mixer::SpeedButton2Click);
}

void Tform_mixer::aplica_crossfade() {
  // Each deck keeps its volume when handed one outside -10000..0, so only one deck changes on
  // each side of the middle.
  const int p = TrackBar18->Position();
  // At the boundary both decks are left as they are.
  if (p != kBoundary) {
    if (hasNamedChannel(ChannelA)) handVolume(*ChannelA, p < kBoundary ? p : 10000 - p);
    if (hasNamedChannel(ChannelB)) handVolume(*ChannelB, p - 10000);
  }
  for (const DeckRecord* deck : {deckA_.get(), deckB_.get()}) {
    if (deck->channel != nullptr) deck->volumeGauge->SetProgress(deck->channel->Volume());
  }
}

void Tform_mixer::TrackBar18Change(QObject*) { aplica_crossfade(); }

void Tform_mixer::FadePadro1Click(QObject* Sender) {
  TrackBar18->SetPosition(kMiddle);
  TrackBar18Change(Sender);
}

void Tform_mixer::SpeedButton1Click(QObject* Sender) {
  // From deck B to deck A: only while deck B plays and deck A is loaded and ready.
  if (ChannelA == nullptr || ChannelB == nullptr) return;
  if (BitBtn2->isEnabled() != ChannelB->Playing()) return;
  FadePadro1Click(Sender);
  BitBtn2Click(Sender);
  BitBtn9Click(Sender);
}

void Tform_mixer::SpeedButton2Click(QObject* Sender) {
  // From deck A to deck B: only while deck A plays and deck B is loaded and ready.
  if (ChannelA == nullptr || ChannelB == nullptr) return;
  if (BitBtn6->isEnabled() != ChannelA->Playing()) return;
  FadePadro1Click(Sender);
  BitBtn6Click(Sender);
  BitBtn5Click(Sender);
}

}  // namespace turnova
