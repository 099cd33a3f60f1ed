// Mixing in time: what is known of each deck's track, "Sincronizar" (the other deck's tempo and,
// when both play, its beats) and "Tocar na batida" (a Play that starts on the other deck's next
// beat). The starts and the nudges are placed on frames of the output by the channels; the
// window only works out how many.

#include <cmath>
#include <exception>

#include "mixing/beat_match.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

namespace {

// The phase correction changes the tempo by at most this much, for at least this long: a lag
// of half a beat at 120 BPM is taken away in about eight seconds, unheard.
constexpr double kNudgeMaxChange = 0.03;
constexpr double kNudgeShortestSeconds = 0.1;
// Lags below this are left as they are.
constexpr double kLagLeftSeconds = 0.0005;

bool heard(const DeckRecord& deck) {
  return deck.channel != nullptr && deck.channel->Playing() && !deck.channel->Paused();
}

double fileRate(const DeckRecord& deck) { return deck.channel->Format().nSamplesPerSec; }

}  // namespace

void Tform_mixer::connectSyncHandlers() {
  deckA_->sync = SincronizarA;
  deckA_->playOnBeat = TocarNaBatidaA;
  deckB_->sync = SincronizarB;
  deckB_->playOnBeat = TocarNaBatidaB;
  SincronizarA->OnClick = handler(&Tform_mixer::SincronizarAClick);
  SincronizarB->OnClick = handler(&Tform_mixer::SincronizarBClick);
}

void Tform_mixer::SincronizarAClick(QObject*) { syncDeck(*deckA_); }
void Tform_mixer::SincronizarBClick(QObject*) { syncDeck(*deckB_); }

void Tform_mixer::lookUpAnalysis(DeckRecord& deck) {
  deck.analysis.reset();
  deck.frequencyAtPlay.reset();
  deck.startAtMs.reset();
  deck.beatHandOver.reset();
  deck.tempoReturn.reset();
  if (analyses_ == nullptr || deck.channel == nullptr) return;
  try {
    deck.analysis = analyses_->Lookup(deck.channel->FileName());
  } catch (const std::exception&) {
    // A store that cannot answer knows nothing of the track; it plays as any other.
  }
}

std::uint32_t Tform_mixer::frequencyOf(const DeckRecord& deck) const {
  if (deck.frequencyAtPlay) return *deck.frequencyAtPlay;
  // A channel that has not played yet plays at its file's own rate.
  const std::uint32_t frequency = deck.channel->Frequency();
  return frequency != 0 ? frequency : deck.channel->Format().nSamplesPerSec;
}

void Tform_mixer::setDeckFrequency(DeckRecord& deck, std::uint32_t frequency) {
  deck.frequency->SetPosition(static_cast<int>(frequency));
  deck.channel->SetFrequency(static_cast<std::uint32_t>(deck.frequency->Position()));
}

std::optional<PlayingGrid> playingGrid(const DeckRecord& deck, double frequency) {
  if (deck.channel == nullptr || !deck.analysis) return std::nullopt;
  const auto grid = TrackBeats::Of(*deck.analysis, deck.channel->Format().nSamplesPerSec);
  if (!grid) return std::nullopt;
  return PlayingGrid{*grid, deck.channel->MediaFrame(), frequency};
}

void Tform_mixer::syncDeck(DeckRecord& deck) {
  DeckRecord& other = otherDeck(deck);
  if (deck.channel == nullptr || other.channel == nullptr || !deck.analysis || !other.analysis ||
      !(deck.analysis->Bpm > 0) || !(other.analysis->Bpm > 0)) {
    return;
  }
  const double target = HeardBpm(other.analysis->Bpm, frequencyOf(other), fileRate(other));
  const std::uint32_t frequency = SyncFrequency(deck.analysis->Bpm, fileRate(deck), target,
                                                static_cast<std::uint32_t>(deck.frequency->Min()),
                                                static_cast<std::uint32_t>(deck.frequency->Max()));
  if (!deck.channel->Playing()) {
    deck.frequencyAtPlay = frequency;
    deck.frequency->SetPosition(static_cast<int>(frequency));
    return;
  }
  setDeckFrequency(deck, frequency);
  if (!heard(deck) || !heard(other)) return;
  const auto mine = playingGrid(deck, frequencyOf(deck));
  const auto theirs = playingGrid(other, frequencyOf(other));
  if (!mine || !theirs) return;
  const double lag = BeatLag(*mine, *theirs);
  if (std::abs(lag) < kLagLeftSeconds) return;
  if (const auto nudge = NudgeAway(lag, frequencyOf(deck), deck.channel->OutputRate(),
                                   kNudgeMaxChange, kNudgeShortestSeconds)) {
    deck.channel->Nudge(nudge->frequency, nudge->frames);
  }
}

std::uint64_t Tform_mixer::beatStartDelay(DeckRecord& deck) {
  if (deck.playOnBeat == nullptr || !deck.playOnBeat->isChecked()) return 0;
  DeckRecord& other = otherDeck(deck);
  if (!heard(other)) return 0;
  const auto mine = playingGrid(deck, frequencyOf(deck));
  const auto theirs = playingGrid(other, frequencyOf(other));
  if (!mine || !theirs) return 0;
  const double seconds = StartDelayOnBeat(*mine, *theirs);
  return static_cast<std::uint64_t>(std::llround(seconds * deck.channel->OutputRate()));
}

}  // namespace turnova
